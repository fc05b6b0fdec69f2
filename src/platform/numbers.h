#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

// Numbers as text, the same in every locale.
namespace Korvath::Numbers {

// Reading allows white space around the number and a leading sign. `TryParse...` answers nothing where `Parse...`
// throws `FormatException` (not a number) or `OverflowException` (does not fit).
[[nodiscard]] std::optional<int> TryParseInt(std::string_view text);
[[nodiscard]] std::optional<std::int64_t> TryParseLong(std::string_view text);
/// Also reads an exponent, "NaN" and "Infinity".
[[nodiscard]] std::optional<float> TryParseFloat(std::string_view text);
[[nodiscard]] std::optional<double> TryParseDouble(std::string_view text);
[[nodiscard]] int ParseInt(std::string_view text);
[[nodiscard]] std::int64_t ParseLong(std::string_view text);
[[nodiscard]] float ParseFloat(std::string_view text);
[[nodiscard]] double ParseDouble(std::string_view text);

/// Writes a number. A float is first taken to 7 significant digits and a double to 15; further rounding is half away
/// from zero. The formats:
///
///     "" or "G[n]"   general: "0.5", "1E+07"        "R"      enough digits to read the same value back
///     "F[n]"         n decimals                     "N[n]"   the same, with thousands separators
///     "P[n]"         per cent                       "D[n]", "X[n]", "x[n]"   integers, padded to n digits
///     a picture      "00", "0.0", "0.##", "#,##0", "0%", "+0;-0;0" (positive;negative;zero), with text around it
[[nodiscard]] std::string ToText(std::int64_t value, std::string_view format = {});
[[nodiscard]] std::string ToText(int value, std::string_view format = {});
[[nodiscard]] std::string ToText(float value, std::string_view format = {});
[[nodiscard]] std::string ToText(double value, std::string_view format = {});

template <std::floating_point T>
[[nodiscard]] T RoundHalfToEven(T value) {
    return std::nearbyint(value);
}

template <std::floating_point T>
[[nodiscard]] T RoundHalfAway(T value) {
    return std::round(value);
}

/// Truncates toward zero. Values outside the range give its nearest end, and NaN gives 0.
template <std::integral To = int, std::floating_point From>
[[nodiscard]] constexpr To Saturate(From value) {
    using Limits = std::numeric_limits<To>;
    if (value >= static_cast<From>(Limits::max())) {
        return Limits::max();
    }
    if (value <= static_cast<From>(Limits::min())) {
        return Limits::min();
    }
    return std::isnan(value) ? 0 : static_cast<To>(value);
}

}  // namespace Korvath::Numbers
