#pragma once

#include <algorithm>

#include "battle/basics.h"

namespace Korvath::Battle::SliceExtensions {

/// The first place of the item, or -1.
template <typename T>
[[nodiscard]] int FindIndex(Slice<T> slice, const std::type_identity_t<T>& item) {
    const auto found = std::find(slice.begin(), slice.end(), item);
    return found == slice.end() ? -1 : static_cast<int>(found - slice.begin());
}

template <typename T>
[[nodiscard]] bool Has(Slice<T> slice, const std::type_identity_t<T>& item) {
    return FindIndex(slice, item) != -1;
}

/// The place of the value in an ascending slice, or -1.
template <typename T>
[[nodiscard]] int BinarySearchIndex(Slice<T> slice, const std::type_identity_t<T>& value) {
    const auto found = std::lower_bound(slice.begin(), slice.end(), value);
    return found == slice.end() || *found != value ? -1 : static_cast<int>(found - slice.begin());
}

}  // namespace Korvath::Battle::SliceExtensions
