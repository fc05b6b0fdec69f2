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

/// Fills a pattern that comes from data, such as a translation: "{0}", "{1,-8}" (aligned), "{0:0.0}" (see
/// `Numbers::ToText`), "{{" and "}}". Throws `FormatException` for a bad pattern. Patterns in code use fmt.
[[nodiscard]] std::string FormatAll(std::string_view pattern, std::span<const FormatArgument> arguments);

template <typename... Args>
[[nodiscard]] std::string Format(std::string_view pattern, const Args&... arguments) {
    return FormatAll(pattern, std::array<FormatArgument, sizeof...(Args)>{FormatArgument(arguments)...});
}

}  // namespace Korvath::Text
