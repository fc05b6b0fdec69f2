#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace Korvath::Text {

/// Texts are borrowed. A Boolean prints as "True" or "False".
using FormatArgument = std::variant<std::string_view, bool, int, std::int64_t, float, double>;

/// How the language that the player reads marks a number's thousands and its decimals: "2 200,5" in Russian.
struct NumberMarks {
    std::string Group = ",";
    std::string Decimal = ".";
    bool operator==(const NumberMarks&) const = default;
};

/// The marks of the numbers that `FormatAll` writes, for the whole program; by default "2,200.5". The game sets
/// those of the player's language. Numbers that are stored or sent never go through `FormatAll`.
void SetNumberMarks(NumberMarks marks);
[[nodiscard]] const NumberMarks& GetNumberMarks();

/// Fills a pattern that comes from data, such as a translation: "{0}", "{1,-8}" (aligned), "{0:0.0}" (see
/// `Numbers::ToText`), "{{" and "}}". Throws `FormatException` for a bad pattern. Patterns in code use fmt.
[[nodiscard]] std::string FormatAll(std::string_view pattern, std::span<const FormatArgument> arguments);

template <typename... Args>
[[nodiscard]] std::string Format(std::string_view pattern, const Args&... arguments) {
    return FormatAll(pattern, std::array<FormatArgument, sizeof...(Args)>{FormatArgument(arguments)...});
}

}  // namespace Korvath::Text
