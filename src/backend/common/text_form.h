#pragma once

#include <concepts>
#include <string>

#include "platform/numbers.h"

namespace Korvath::Backend {

/// How a value reads in messages and logs: a text, a number, or whatever has (or points to) a `ToString`.
template <typename T>
[[nodiscard]] std::string TextOf(const T& value) {
    if constexpr (std::same_as<T, bool>) {
        return value ? "True" : "False";
    } else if constexpr (std::integral<T>) {
        return std::to_string(value);
    } else if constexpr (std::floating_point<T>) {
        return Numbers::ToText(value);
    } else if constexpr (requires { value.ToString(); }) {
        return std::string(value.ToString());
    } else if constexpr (requires { value->ToString(); }) {
        return std::string(value->ToString());
    } else if constexpr (requires { ToString(value); }) {
        return std::string(ToString(value));
    } else {
        return std::string(value);
    }
}

}  // namespace Korvath::Backend
