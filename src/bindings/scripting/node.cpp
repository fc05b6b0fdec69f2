/*
 * Builds, compares, hashes, inverts and prints script nodes, choosing by Type which field of Value
 * counts. Strings and atoms both keep their characters in Value.String, which Text() reads, so
 * several functions treat them in one default branch. A null String marks an absent string, which
 * is kept distinct from an empty one.
 */
#include "bindings/scripting/node.h"

#include <array>
#include <cstdint>

#include <fmt/core.h>

#include "bindings/boxed_value.h"
#include "platform/text.h"

namespace Korvath::Bindings::Scripting {
namespace {

/// By whole characters, so that the result is valid text.
std::string Reversed(std::string_view text) {
    // The result is filled from its end: once a character is taken, the number of bytes left in
    // the text is the offset where it belongs. For "aéb", four bytes, "a" goes to offset 3, "é" to
    // 1 and "b" to 0.
    std::string reversed(text.size(), '\0');
    while (!text.empty()) {
        const auto before = text;
        Korvath::Text::TakeCodePoint(text);
        before.copy(reversed.data() + text.size(), before.size() - text.size());
    }
    return reversed;
}

std::size_t HashOfValue(const Node& node) {
    switch (node.Type) {
        case NodeType::List: return 0;
        case NodeType::Boolean: return node.Value.Boolean;
        case NodeType::Integer: return node.Value.Integer;
        case NodeType::Float: return std::hash<float>()(node.Value.Float);
        default: return node.Value.String ? std::hash<std::string_view>()(node.Text()) : 0;
    }
}

}  // namespace

constinit const Node Node::True{.Type = NodeType::Boolean, .Value{.Boolean = true}};
constinit const Node Node::False{.Type = NodeType::Boolean};
constinit const Node Node::Nil;

std::string_view ToString(NodeType type) {
    // In the order of the NodeType enumerators, whose values are the indices.
    static constexpr std::array Names{"List", "Boolean", "Integer", "Float", "String", "Atom"};
    return ElementAt(Names, static_cast<int>(type));
}

Node Node::CreateString(OptionalString value) {
    return {NodeType::String, {.String = value ? std::make_shared<std::string>(std::move(*value)) : nullptr}, {}};
}

Node Node::CreateExpression(std::string_view action, ArraySlice<Node> tail) {
    return {NodeType::Atom, {.Name = NameId(action), .String = std::make_shared<std::string>(action)}, std::move(tail)};
}

Node Node::Inverse() const {
    switch (Type) {
        case NodeType::List: return *this;
        case NodeType::Boolean: return CreateBoolean(!Value.Boolean);
        // Negating as unsigned avoids signed overflow: the smallest int, -2147483648, wraps round
        // to itself.
        case NodeType::Integer: return CreateInteger(static_cast<int>(-static_cast<std::uint32_t>(Value.Integer)));
        case NodeType::Float: return CreateFloat(-Value.Float);
        case NodeType::String: return Value.String ? CreateString(Reversed(Text())) : *this;
        default:
            throw ConversionException(fmt::format("Can't find inverted value for type {}", Scripting::ToString(Type)));
    }
}

// Lists compare item by item through this same operator. For strings, presence is compared as well
// as text, because Text() is empty both for an absent string and for an empty one.
bool Node::operator==(const Node& other) const {
    if (Type != other.Type) {
        return false;
    }
    switch (Type) {
        case NodeType::List: return std::ranges::equal(Tail.Items(), other.Tail.Items());
        case NodeType::Boolean: return Value.Boolean == other.Value.Boolean;
        case NodeType::Integer: return Value.Integer == other.Value.Integer;
        case NodeType::Float: return std::abs(Value.Float - other.Value.Float) < FloatPrecision;
        case NodeType::String: return !Value.String == !other.Value.String && Text() == other.Text();
        default: return false;
    }
}

// Only the length of the tail counts, not its items: any list of three hashes to 3, since the type
// and value of a list contribute zero. Lists of equal length therefore collide, and equality has
// to tell them apart.
int Node::GetHashCode() const {
    const auto head = (static_cast<std::size_t>(Type) * 397) ^ HashOfValue(*this);
    return static_cast<int>((head * 397) ^ static_cast<std::size_t>(Tail.Length()));
}

std::string Node::ToString() const {
    switch (Type) {
        case NodeType::Boolean: return ToText(Value.Boolean);
        case NodeType::Integer: return ToText(Value.Integer);
        case NodeType::Float: return ToText(Value.Float);
        default: return std::string(Text());
    }
}

}  // namespace Korvath::Bindings::Scripting
