#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/immortal.h"

/// Declares an enumeration, at namespace scope, whose names can be printed and read. Values are plain numbers:
///
///     KORVATH_ENUM(ZoneType, Fire, BlackHole, Mortar = 100);
#define KORVATH_ENUM(Name, ...)                                         \
    enum class Name;                                                    \
    [[maybe_unused]] constexpr std::string_view EnumDeclaration(Name) { \
        return #__VA_ARGS__;                                            \
    }                                                                   \
    enum class Name { __VA_ARGS__ }

namespace Korvath {

template <typename E>
concept NamedEnum = requires(E value) { EnumDeclaration(value); };

/// The names of one enumeration.
class EnumTable {
public:
    explicit EnumTable(std::string_view declaration);

    /// A value without a name gives its number.
    [[nodiscard]] std::string NameOf(int value) const;
    /// Ignores case.
    [[nodiscard]] std::optional<int> Find(std::string_view name) const;

    template <NamedEnum E>
    [[nodiscard]] static const EnumTable& Of() {
        static const Immortal<EnumTable> table(EnumDeclaration(E{}));
        return *table;
    }

private:
    std::vector<std::pair<std::string, int>> _entries;
};

template <NamedEnum E>
[[nodiscard]] std::string NameOf(E value) {
    return EnumTable::Of<E>().NameOf(static_cast<int>(value));
}

template <NamedEnum E>
[[nodiscard]] std::optional<E> TryParseEnum(std::string_view name) {
    const auto value = EnumTable::Of<E>().Find(name);
    return value ? std::optional(static_cast<E>(*value)) : std::nullopt;
}

}  // namespace Korvath
