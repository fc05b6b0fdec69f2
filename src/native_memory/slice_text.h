#pragma once

#include <concepts>
#include <string>
#include <string_view>

#include "native_memory/slice.h"
#include "platform/numbers.h"
#include "platform/type_name.h"

namespace Korvath::NativeMemory {

/// A three-float vector, as both the maths and the engine code have them.
template <typename T>
concept ThreeFloats = sizeof(T) == 3 * sizeof(float) && requires(const T& value) {
    { value.x } -> std::convertible_to<float>;
    { value.y } -> std::convertible_to<float>;
    { value.z } -> std::convertible_to<float>;
};

namespace Detail {

/// The name of a type as the compiler spells it, for records that declare none.
template <typename T>
constexpr std::string_view SpelledTypeName() {
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr std::string_view start = "T = ";
    const auto from = signature.find(start) + start.size();
    return signature.substr(from, signature.find_first_of(";]", from) - from);
}

template <typename T>
constexpr std::string_view NameOf() {
    if constexpr (NamedType<T>) {
        return T::TypeName;
    } else {
        return SpelledTypeName<T>();
    }
}

}  // namespace Detail

/// "[1, 2, 3]"; a three-float vector is "(1, 0.5, 0)". A record without a text form of its own appears as its type
/// name: the one it declares, else the compiler's spelling of it.
template <typename T>
[[nodiscard]] std::string ToString(Slice<T> slice) {
    std::string text = "[";
    for (int i = 0; i < slice.Length(); ++i) {
        text += i == 0 ? "" : ", ";
        if constexpr (std::is_same_v<std::remove_const_t<T>, bool>) {
            text += slice[i] ? "True" : "False";
        } else if constexpr (std::is_integral_v<T>) {
            text += std::to_string(slice[i]);
        } else if constexpr (std::is_floating_point_v<T>) {
            text += Numbers::ToText(slice[i]);
        } else if constexpr (ThreeFloats<T>) {
            const auto& v = slice[i];
            text += "(" + Numbers::ToText(float{v.x}) + ", " + Numbers::ToText(float{v.y}) + ", " +
                    Numbers::ToText(float{v.z}) + ")";
        } else if constexpr (requires { slice[i].ToString(); }) {
            text += slice[i].ToString();
        } else {
            text += Detail::NameOf<std::remove_const_t<T>>();
        }
    }
    return text + "]";
}

}  // namespace Korvath::NativeMemory
