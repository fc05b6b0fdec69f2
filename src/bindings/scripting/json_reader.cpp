/*
 * Turns JSON text into script nodes by handling the parser's tokens as they arrive, without
 * building a JSON document first. Each open array gathers its elements in its own vector on
 * _openArrays. When it closes, ReadExpressionTree makes one node of them, which goes into the
 * enclosing array or, at the outermost level, into _scripts. The handlers either return true or
 * throw, so the result of sax_parse needs no check.
 */
#include "bindings/scripting/json_reader.h"

#include <limits>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

namespace Korvath::Bindings::Scripting {
namespace {

// A bare atom in front makes the array a call: ["if", "a", 1] becomes the atom "if" with a tail of
// two. A head that already has arguments is a call of its own, so [["f", 1], 2] becomes a "do"
// over both elements, as does [1, 2]. An empty array gives the empty list.
Node ReadExpressionTree(std::vector<Node> elements) {
    if (elements.empty()) {
        return {};
    }
    if (auto head = elements.front(); head.Type == NodeType::Atom && head.Tail.Length() == 0) {
        elements.erase(elements.begin());
        head.Tail = Arguments(std::move(elements));
        return head;
    }
    return Node::CreateExpression("do", Arguments(std::move(elements)));
}

/// Builds nodes from the tokens as they come, so that no depth of input can exhaust the stack.
class NodeJsonConverter final : public nlohmann::json_sax<nlohmann::json> {
public:
    enum class Shape { Script, ObjectOfScripts };

    /// A lone script is filed under the empty name.
    static NodeMap ReadJson(std::string_view json, Shape shape) {
        NodeJsonConverter reader(json, shape);
        nlohmann::json::sax_parse(json, &reader);
        return std::move(reader._scripts);
    }

    bool null() override { Refuse("Null"); }
    bool binary(binary_t&) override { Refuse("Bytes"); }
    bool boolean(bool value) override { return Add(Node::CreateBoolean(value)); }
    bool number_integer(number_integer_t value) override { return Add(Node::CreateInteger(static_cast<int>(value))); }

    // The parser reports non-negative integers here and negative ones to number_integer. The bound
    // is checked before the cast, which would turn 9223372036854775808 into a negative number.
    bool number_unsigned(number_unsigned_t value) override {
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<number_integer_t>::max())) {
            RefuseInteger(std::to_string(value));
        }
        return number_integer(static_cast<number_integer_t>(value));
    }

    // An integer too large for the parser's 64-bit types arrives here as a float along with its
    // source text. Text of nothing but digits and minus signs is that case; 1.0 and 1e5 contain
    // another character and stay floats.
    bool number_float(number_float_t value, const string_t& text) override {
        if (text.find_first_not_of("-0123456789") == string_t::npos) {
            RefuseInteger(text);
        }
        return Add(Node::CreateFloat(static_cast<float>(value)));
    }

    bool string(string_t& text) override {
        return Add(text.starts_with(':') ? Node::CreateString(text.substr(1)) : Node::CreateAtom(text));
    }

    bool start_object(std::size_t) override {
        // The exchange lets one object through, the outermost, and only for ObjectOfScripts; an
        // object met later is refused.
        if (!std::exchange(_awaitsObject, false)) {
            Refuse("StartObject");
        }
        return true;
    }

    bool key(string_t& name) override {
        _name = name;
        return true;
    }

    bool end_object() override { return true; }

    bool start_array(std::size_t) override {
        if (_awaitsObject) {
            throw JsonReaderException("Unexpected token type StartArray");
        }
        // Checked before the push, so 256 arrays may be open at once and the 257th throws.
        if (std::ssize(_openArrays) == MaxDepth) {
            throw JsonReaderException(fmt::format("The script is nested deeper than {} levels", MaxDepth));
        }
        _openArrays.emplace_back();
        return true;
    }

    bool end_array() override {
        auto node = ReadExpressionTree(std::move(_openArrays.back()));
        _openArrays.pop_back();
        if (_openArrays.empty()) {
            // A name that occurs twice keeps its last script.
            _scripts[_name] = std::move(node);
            return true;
        }
        return Add(std::move(node));
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception& error) override {
        // The position counts the characters read, so the offending one is at position - 1: in
        // "[1, /" the parser stops at position 5 and the slash has index 4.
        if (position > 0 && position <= _json.size() && _json[position - 1] == '/') {
            throw JsonReaderException("Unexpected token type Comment");
        }
        throw JsonReaderException(error.what());
    }

private:
    NodeJsonConverter(std::string_view json, Shape shape)
        : _json(json), _awaitsObject(shape == Shape::ObjectOfScripts) {}

    void RequireOpenArray() const {
        if (_openArrays.empty()) {
            throw JsonReaderException("");
        }
    }

    bool Add(Node node) {
        RequireOpenArray();
        _openArrays.back().push_back(std::move(node));
        return true;
    }

    [[noreturn]] void Refuse(std::string_view tokenType) const {
        RequireOpenArray();
        throw JsonReaderException(fmt::format("Unexpected token type {}", tokenType));
    }

    [[noreturn]] static void RefuseInteger(std::string_view text) {
        throw JsonReaderException(fmt::format("The integer {} does not fit in 64 bits", text));
    }

    std::string_view _json;
    bool _awaitsObject;
    std::string _name;
    std::vector<std::vector<Node>> _openArrays;
    NodeMap _scripts;
};

}  // namespace

template <>
Node JsonExtensions::Parse(std::string_view json) {
    return NodeJsonConverter::ReadJson(json, NodeJsonConverter::Shape::Script).at("");
}

template <>
NodeMap JsonExtensions::Parse(std::string_view json) {
    return NodeJsonConverter::ReadJson(json, NodeJsonConverter::Shape::ObjectOfScripts);
}

}  // namespace Korvath::Bindings::Scripting
