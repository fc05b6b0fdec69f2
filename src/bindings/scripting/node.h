#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "bindings/array_slice.h"
#include "bindings/name_id.h"
#include "bindings/reactive.h"
#include "platform/errors.h"

namespace Korvath::Bindings::Scripting {

enum class NodeType { List, Boolean, Integer, Float, String, Atom };

[[nodiscard]] std::string_view ToString(NodeType type);

/// Floats nearer than this are equal, and one nearer to zero is false.
inline constexpr float FloatPrecision = 1e-6f;
/// How deep arrays may nest in a script, and calls in an evaluation.
inline constexpr int MaxDepth = 256;

/// A node cannot become what was asked for. Inside a script it turns into an `EvaluationException`.
KORVATH_EXCEPTION(ConversionException, Exception);

/// What a node's type does not use is zero or null.
struct NodeValue {
    bool Boolean = false;
    int Integer = 0;
    float Float = 0;
    /// Of an atom: its name, interned.
    NameId Name;
    /// The text of a string, which may be absent, or the name of an atom.
    std::shared_ptr<const std::string> String;
};

/// A value of the script language, and a piece of a script. A copy shares the text and the tail.
struct Node {
    NodeType Type = NodeType::List;
    NodeValue Value;
    /// The items of a list or the arguments of an atom, unevaluated.
    ArraySlice<Node> Tail;

    static const Node True;
    static const Node False;
    /// The empty list, as is `Node()`.
    static const Node Nil;

    [[nodiscard]] static Node CreateBoolean(bool value) { return {NodeType::Boolean, {.Boolean = value}, {}}; }
    [[nodiscard]] static Node CreateInteger(int value) { return {NodeType::Integer, {.Integer = value}, {}}; }
    [[nodiscard]] static Node CreateFloat(float value) { return {NodeType::Float, {.Float = value}, {}}; }
    [[nodiscard]] static Node CreateString(OptionalString value);
    [[nodiscard]] static Node CreateAtom(std::string_view name) { return CreateExpression(name, {}); }
    [[nodiscard]] static Node CreateExpression(std::string_view action, ArraySlice<Node> tail);
    [[nodiscard]] static Node CreateList(ArraySlice<Node> items) { return {NodeType::List, {}, std::move(items)}; }

    /// The text of a string or the name of an atom; otherwise empty.
    [[nodiscard]] std::string_view Text() const { return Value.String ? *Value.String : std::string_view(); }

    /// The opposite Boolean, the negated number, the reversed string, the same list. An atom has none.
    [[nodiscard]] Node Inverse() const;
    /// Nodes of different types differ, and an atom equals nothing.
    bool operator==(const Node& other) const;
    /// It does not follow the tolerance of float equality.
    [[nodiscard]] int GetHashCode() const;
    /// Empty for a list; `Convert<std::string>` prints those.
    [[nodiscard]] std::string ToString() const;
};

/// The arguments of a call, unevaluated.
using Arguments = ArraySlice<Node>;

}  // namespace Korvath::Bindings::Scripting
