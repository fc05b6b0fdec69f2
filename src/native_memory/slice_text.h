#pragma once

#include <string>

#include "native_memory/slice.h"
#include "platform/numbers.h"

namespace Korvath::NativeMemory {

/// "[1, 2, 3]". A record without a text form of its own appears as its type name.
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
        } else if constexpr (requires { slice[i].ToString(); }) {
            text += slice[i].ToString();
        } else {
            text += std::string_view(T::TypeName);
        }
    }
    return text + "]";
}

}  // namespace Korvath::NativeMemory
