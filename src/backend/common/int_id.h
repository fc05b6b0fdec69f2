#pragma once

#include <compare>
#include <concepts>
#include <functional>
#include <string>

#include "platform/type_name.h"

namespace Korvath::Backend {

/// The base of integer identifiers; `TId` declares its `TypeName`. Ids of different types do not compare.
template <typename TId>
class IntId {
public:
    [[nodiscard]] constexpr int Value() const { return _value; }

    /// "ItemId(7)"
    [[nodiscard]] std::string ToString() const {
        return std::string(ShortTypeName(TId::TypeName)) + "(" + std::to_string(_value) + ")";
    }

    auto operator<=>(const IntId&) const = default;

protected:
    constexpr explicit IntId(int value) : _value(value) {}

private:
    int _value;
};

}  // namespace Korvath::Backend

template <typename TId>
    requires std::derived_from<TId, Korvath::Backend::IntId<TId>>
struct std::hash<TId> {
    std::size_t operator()(const TId& id) const { return std::hash<int>()(id.Value()); }
};
