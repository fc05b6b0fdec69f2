/*
 * Maps values to and from JSON through one set of calls. A JsonNode points either at a parsed
 * document, _in, or at one being built, _out, and each Map picks its direction by whether _out is
 * set. Read and Write create the root node and hand it to the visitor, which descends through
 * Member and Element.
 */
#include "game_model/json.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/numbers.h"
#include "platform/text.h"

namespace Korvath::GameModel {

void JsonNode::Read(std::string_view text, const Visit& visit) {
    nlohmann::json document;
    try {
        // Blank text is not an error: the document stays null and the visitor sees a null root.
        if (!Text::IsBlank(text)) {
            document = nlohmann::json::parse(text);
        }
    } catch (const nlohmann::json::exception& error) {
        throw JsonException(Text::ToValidUtf8(error.what()));
    }
    visit({&document, nullptr, "(root)"});
}

std::string JsonNode::Write(const Visit& visit) {
    nlohmann::ordered_json document;
    visit({nullptr, &document, "(root)"});
    // Invalid UTF-8 in a string is replaced, where the default handler would throw.
    return document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void JsonNode::Map(bool& value) const {
    if (_out) {
        *_out = value;
        return;
    }
    Expect(_in->is_boolean(), "true or false");
    value = _in->get<bool>();
}

void JsonNode::Map(int& value) const {
    if (_out) {
        *_out = value;
        return;
    }
    using Limits = std::numeric_limits<int>;
    // A double holds every 32-bit integer exactly, so the limits are sharp: 2147483647 passes and
    // 2147483648 is refused. A number written as 3.0 is refused too, as it is not an integer in
    // JSON.
    Expect(_in->is_number_integer() && _in->get<double>() >= Limits::min() && _in->get<double>() <= Limits::max(),
           "a 32-bit integer");
    value = _in->get<int>();
}

void JsonNode::Map(float& value) const {
    constexpr std::string_view Kind = "a finite 32-bit number";
    if (_out) {
        // JSON has no form for NaN or infinity.
        Expect(std::isfinite(value), Kind);
        // Through the text, so that 1.1 does not come out as 1.100000023841858.
        *_out = Numbers::ParseDouble(Numbers::ToText(value, "R"));
        return;
    }
    Expect(_in->is_number() && std::abs(_in->get<double>()) <= std::numeric_limits<float>::max(), Kind);
    value = _in->get<float>();
}

void JsonNode::Map(std::string& value) const {
    if (_out) {
        *_out = value;
        return;
    }
    Expect(_in->is_string(), "a text");
    value = _in->get<std::string>();
}

// For reading only, since _in is null while writing.
bool JsonNode::IsNull() const {
    return _in->is_null();
}

// Call it before Member: on writing it replaces the node with an empty object, which would drop
// members added earlier.
void JsonNode::Object() const {
    if (_out) {
        *_out = nlohmann::ordered_json::object();
    } else {
        Expect(_in->is_object(), "an object");
    }
}

void JsonNode::Member(std::string_view name, const Visit& visit) const {
    if (_out) {
        return visit({nullptr, &(*_out)[std::string(name)], name});
    }
    // An exact name wins; otherwise "amount" also matches "Amount". A missing member gets no
    // visit, so the target keeps its value.
    if (const auto exact = _in->find(name); exact != _in->end()) {
        return visit({&*exact, nullptr, name});
    }
    for (auto member = _in->begin(); member != _in->end(); ++member) {
        if (Text::EqualsIgnoreCase(member.key(), name)) {
            return visit({&*member, nullptr, name});
        }
    }
}

// On writing it creates all elements as nulls, so that Element can then point at them by index.
std::size_t JsonNode::Array(std::size_t size) const {
    if (_out) {
        *_out = nlohmann::ordered_json::array_t(size);
        return size;
    }
    Expect(_in->is_array(), "an array");
    return _in->size();
}

JsonNode JsonNode::Element(std::size_t index) const {
    // Keeps the array's name, so an error in an element names the array and not the index.
    return {_in ? &(*_in)[index] : nullptr, _out ? &(*_out)[index] : nullptr, _name};
}

void JsonNode::Expect(bool condition, std::string_view kind) const {
    if (!condition) {
        throw JsonException("JSON member '" + std::string(_name) + "' must be " + std::string(kind) + ".");
    }
}

}  // namespace Korvath::GameModel
