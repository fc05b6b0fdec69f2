/*
 * Turns JSON text into `Value` trees and back, and reads typed fields out of them. Parsing lets
 * the library build a document, which is then copied recursively into values; serialising visits
 * the variant and writes the text directly. Number conversions mostly go through `ToString`, so
 * they depend on the serialised form.
 */
#include "device/value.h"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "platform/numbers.h"
#include "platform/overloaded.h"
#include "platform/text.h"

namespace Korvath::Device {
namespace {

using Json = nlohmann::ordered_json;

// `JsonToDict` recurses once per level, so this bounds its stack use.
constexpr int MaxDepth = 64;

Value JsonToDict(const Json& token) {
    if (token.is_object()) {
        Properties map;
        for (const auto& member : token.items()) {
            map.Set(member.key(), JsonToDict(member.value()));
        }
        return map;
    }
    if (token.is_array()) {
        ValueList list;
        std::ranges::transform(token, std::back_inserter(list), JsonToDict);
        return list;
    }
    // Only numbers beyond the signed range stay unsigned: 9223372036854775808 does, while 5 falls
    // through and becomes signed.
    if (token.is_number_unsigned() && !std::in_range<std::int64_t>(token.get<std::uint64_t>())) {
        return token.get<std::uint64_t>();
    }
    // `is_number` holds for integers too, so the integer test must come first.
    return token.is_number_integer() ? Value(token.get<std::int64_t>())
           : token.is_number()       ? Value(token.get<double>())
           : token.is_boolean()      ? Value(token.get<bool>())
           : token.is_string()       ? Value(token.get<std::string>())
                                     : Value();
}

std::string Quote(std::string_view text) {
    // The two strings run in parallel: a newline is found at index 4, where `letters` has n.
    constexpr std::u32string_view escaped = U"\"\\\b\f\n\r\t";
    constexpr std::string_view letters = "\"\\bfnrt";
    std::string json = "\"";
    while (!text.empty()) {
        const std::uint32_t code = Text::TakeCodePoint(text);
        if (const auto index = escaped.find(code); index != escaped.npos) {
            json += {'\\', letters[index]};
        } else if (code >= ' ' && code <= '~') {
            json += static_cast<char>(code);
        } else if (code <= 0xFFFF) {
            json += fmt::format("\\u{:04x}", code);
        } else {
            // A surrogate pair: 0x1F600 gives d83d and de00. The low half needs no subtraction,
            // since 0x10000 has its low ten bits clear.
            json += fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + ((code - 0x10000) >> 10), 0xDC00 + (code & 0x3FF));
        }
    }
    return json + '"';
}

}  // namespace

std::int64_t Value::ToLong() const {
    // A double skips the text route and rounds ties to even, so 2.5 gives 2.
    if (const auto* real = If<double>()) {
        return Numbers::Saturate<std::int64_t>(Numbers::RoundHalfToEven(*real));
    }
    return IsNull() ? 0 : Numbers::ParseLong(ToString());
}

float Value::ToFloat() const {
    return IsNull() ? 0 : Numbers::ParseFloat(ToString());
}

const Value* Value::Find(const std::string& key) const {
    const auto* map = If<Properties>();
    return map ? map->Find(key) : nullptr;
}

const Value* Value::FindMember(const std::string& name) const {
    if (const auto* exact = Find(name)) {
        return exact;
    }
    // `Find` passes over a value that is no map, but `As` throws here, and so do the `ReadMember`
    // overloads. Of several keys differing only in case, the first in iteration order wins.
    for (const auto& [key, value] : As<Properties>()) {
        if (Text::EqualsIgnoreCase(key, name)) {
            return &value;
        }
    }
    return nullptr;
}

void Value::ReadMember(const std::string& name, bool& field) const {
    if (const auto* member = FindMember(name); member && !member->IsNull()) {
        // Some services send their flags as text.
        const auto text = Text::ToLower(member->ToString());
        // The words are settled before `ToLong` parses anything; otherwise "1" gives true and "0"
        // false. A null member leaves the field alone, unlike in the text overloads.
        field = text == "true" || (text != "false" && member->ToLong() != 0);
    }
}

void Value::ReadMember(const std::string& name, std::string& field) const {
    if (const auto* member = FindMember(name)) {
        field = member->ToString();
    }
}

void Value::ReadMember(const std::string& name, std::optional<std::string>& field) const {
    if (const auto* member = FindMember(name)) {
        // An absent member keeps the old content, while an explicit null clears it.
        field = member->IsNull() ? std::nullopt : std::optional(member->ToString());
    }
}

std::string Value::ToString() const {
    const auto* text = If<std::string>();
    return text ? *text : IsNull() ? "" : Serializer::Serialize(*this);
}

bool Value::operator==(const Value& other) const {
    // Variants compare their alternatives first, so an `int` 1 differs from a 64-bit 1.
    return _value == other._value;
}

void Value::ThrowWrongType() const {
    throw InvalidCastException("The value is of another type.");
}

Value ParseJson(std::string_view text) {
    const auto limitDepth = [](int depth, Json::parse_event_t, Json&) {
        if (depth > MaxDepth) {
            throw FormatException("The JSON text is nested too deeply.");
        }
        return true;
    };
    // With false the library reports bad syntax as a discarded value instead of throwing; the
    // depth exception still passes through.
    const auto json = Json::parse(text, limitDepth, false);
    if (json.is_discarded()) {
        throw FormatException("The text is not valid JSON.");
    }
    return JsonToDict(json);
}

std::string Serializer::Serialize(const Value& value) {
    const auto member = [](const auto& entry) { return Quote(entry.first) + ":" + Serialize(entry.second); };
    // A Boolean takes the integral branch, where fmt prints true or false.
    return std::visit(Overloaded{
                          [](std::monostate) -> std::string { return "null"; },
                          [](const std::string& text) { return Quote(text); },
                          [](const ValueList& list) { return "[" + Text::Join(list, ",", Serialize) + "]"; },
                          [&](const Properties& map) { return "{" + Text::Join(map, ",", member) + "}"; },
                          [](std::integral auto number) { return fmt::format("{}", number); },
                          [](std::floating_point auto number) {
                              return std::isfinite(number) ? Numbers::ToText(number, "R") : "null";
                          },
                      },
                      value.Get());
}

}  // namespace Korvath::Device
