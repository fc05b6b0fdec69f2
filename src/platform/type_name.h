#pragma once

#include <concepts>
#include <string_view>

namespace Korvath {

/// A type that declares the name under which it appears in messages, data and on the wire:
///
///     static constexpr std::string_view TypeName = "Korvath.Battle.Position";
template <typename T>
concept NamedType = requires {
    { T::TypeName } -> std::convertible_to<std::string_view>;
};

/// The name without its namespaces.
constexpr std::string_view ShortTypeName(std::string_view fullName) {
    return fullName.substr(fullName.find_last_of(".+") + 1);
}

/// Tells types apart at run time, within one process.
using TypeKey = const void*;

namespace Detail {
template <typename T>
inline char TypeAnchor;
}

template <typename T>
constexpr TypeKey KeyOf() {
    return &Detail::TypeAnchor<T>;
}

}  // namespace Korvath
