#include "bindings/views/key_pattern.h"

#include <fmt/core.h>

#include "platform/numbers.h"
#include "platform/text.h"

namespace Korvath::Bindings {
namespace {

template <typename T, std::size_t N>
std::optional<T> FindWord(const std::pair<std::string_view, T> (&words)[N], std::string_view word) {
    const auto found = std::ranges::find(words, word, &std::pair<std::string_view, T>::first);
    return found == std::end(words) ? std::nullopt : std::optional(found->second);
}

ComparisonOperator ParseOperator(const Engine::Field& data, std::string_view sign) {
    using enum ConditionType;
    static constexpr std::pair<std::string_view, ComparisonOperator> Signs[] = {
        {"==", {Equals}},        {"!=", {Equals, true}}, {">", {Greater}},
        {"<=", {Greater, true}}, {"<", {Less}},          {">=", {Less, true}},
    };
    const auto comparison = FindWord(Signs, sign);
    if (!comparison) {
        data.Fail(fmt::format("'{}' is no comparison", sign));
    }
    return *comparison;
}

/// Takes the text up to the next space off `text`.
std::string_view TakeWord(std::string_view& text) {
    const auto word = text.substr(0, text.find(' '));
    text = Text::Trim(text.substr(word.size()));
    return word;
}

}  // namespace

KeyPattern::KeyPattern(std::initializer_list<PropertyType> types) : _types(0) {
    for (const auto type : types) {
        _types |= BitOf(type);
    }
}

void KeyPattern::Parse(const Engine::Field& data, std::string_view text) {
    const auto path = text.substr(0, text.find(':'));
    if (path.empty() || path.find_first_of("!<=> ") != path.npos) {
        data.Fail(fmt::format("'{}' is no property path", text));
    }
    _id = path;
    if (path.size() < text.size()) {
        const auto type = TryParseTypeWord(text.substr(path.size() + 1));
        if (!type || !Allows(*type)) {
            data.Fail(fmt::format("the type of '{}' does not fit here", text));
        }
        _types = BitOf(*type);
    }
}

KeyPattern::Found KeyPattern::LookupIn(const IViewModel& viewModel) const {
    Found found;
    (void)Find([&](const PropertyKey& key) {
        found = {viewModel.LookupProperty(key), key.Type};
        return found.Property != nullptr;
    });
    return found;
}

std::optional<PropertyType> TryParseTypeWord(std::string_view word) {
    using enum PropertyType;
    static constexpr std::pair<std::string_view, PropertyType> Words[] = {
        {"event", Event}, {"bool", Boolean},  {"int", Integer},
        {"float", Float}, {"string", String}, {"collection", Collection},
    };
    return FindWord(Words, word);
}

void ReadValue(Engine::Field& data, ComparisonOperator& comparison) {
    comparison = ParseOperator(data, data.AsText());
}

ConditionText ConditionText::Parse(const Engine::Field& data, std::string_view text) {
    using enum PropertyType;
    const auto path = TakeWord(text);
    if (text.empty()) {
        const bool inverse = path.starts_with('!');
        return {path.substr(inverse), {Boolean}, {.Operator{.Inverse = inverse}}};
    }

    const auto comparison = ParseOperator(data, TakeWord(text));
    const auto whole = Numbers::TryParseInt(text);
    const auto number = Numbers::TryParseFloat(text);
    const auto types = whole    ? KeyPattern{Integer, Float, String}
                       : number ? KeyPattern{Float, String}
                                : KeyPattern{String};
    return {path, types, {comparison, whole.value_or(0), number.value_or(0), std::string(text == "''" ? "" : text)}};
}

}  // namespace Korvath::Bindings
