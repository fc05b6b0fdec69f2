#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "bindings/reactive.h"

namespace Korvath::Bindings {

/// A value of any of the four kinds, or none.
using Boxed = std::variant<std::monostate, bool, int, float, std::string>;

template <typename T>
[[nodiscard]] Boxed Box(T value) {
    if constexpr (std::is_same_v<T, OptionalString>) {
        return value ? Boxed(std::move(*value)) : Boxed();
    } else {
        return value;
    }
}

[[noreturn]] void ThrowInvalidCast();

/// Throws `InvalidCastException` unless the value is a `T`. None is an absent string.
template <typename T>
[[nodiscard]] T Unbox(const Boxed& value) {
    if constexpr (std::is_same_v<T, OptionalString>) {
        return std::holds_alternative<std::monostate>(value) ? OptionalString() : Unbox<std::string>(value);
    } else {
        if (!std::holds_alternative<T>(value)) {
            ThrowInvalidCast();
        }
        return std::get<T>(value);
    }
}

/// "True", "12", "0.5"; empty for none.
[[nodiscard]] std::string ToText(const Boxed& value);
/// Fills "{0}", "{1:0.0}" and so on; see `Text::FormatAll`. None prints as nothing.
[[nodiscard]] std::string FormatBoxed(std::string_view pattern, std::span<const Boxed> values);

/// As `Numbers::TryParseFloat`, with thousands separators: "1,234.5".
[[nodiscard]] std::optional<float> TryParseGroupedFloat(std::string_view text);
/// The same without an exponent, and the sign may come last.
[[nodiscard]] std::optional<float> TryParsePlainNumber(std::string_view text);

}  // namespace Korvath::Bindings
