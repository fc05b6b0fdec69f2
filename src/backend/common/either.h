/*
 * Holds one of two values in a variant whose index doubles as the state, so value and state cannot
 * disagree. The converting constructors and the named factories go through one private
 * constructor, which picks the side by index and refuses null where the type can be null. The
 * readers check the state first and throw for the wrong side.
 */
#pragma once

#include <cstdint>
#include <variant>

#include "backend/common/option.h"

namespace Korvath::Backend {

// The order must match the alternatives of `_value`, because `State` casts the variant's index: 0
// is bottom, 1 is left, 2 is right.
enum class EitherStatus : std::uint8_t { IsBottom, IsLeft, IsRight };

/// One of two values, never a null pointer. Only a default-made one holds neither.
template <typename TLeft, typename TRight>
class Either {
public:
    Either() = default;
    Either(TLeft value) : Either(std::in_place_index<1>, std::move(value), "value") {}
    // With equal types this would clash with the overload above, so it drops out: a plain value
    // then becomes left, and `Right` makes a right one.
    Either(TRight value)
        requires(!std::same_as<TLeft, TRight>)
        : Either(std::in_place_index<2>, std::move(value), "value") {}

    [[nodiscard]] static Either Left(TLeft value) { return {std::in_place_index<1>, std::move(value), "left"}; }
    [[nodiscard]] static Either Right(TRight value) { return {std::in_place_index<2>, std::move(value), "right"}; }

    [[nodiscard]] EitherStatus State() const { return static_cast<EitherStatus>(_value.index()); }
    [[nodiscard]] bool IsBottom() const { return State() == EitherStatus::IsBottom; }
    [[nodiscard]] bool IsLeft() const { return State() == EitherStatus::IsLeft; }
    [[nodiscard]] bool IsRight() const { return State() == EitherStatus::IsRight; }

    [[nodiscard]] const TLeft& LeftValue() const {
        Ensure::That(IsLeft(), "Either is not left.");
        return std::get<1>(_value);
    }
    [[nodiscard]] const TRight& RightValue() const {
        Ensure::That(IsRight(), "Either is not right.");
        return std::get<2>(_value);
    }

    [[nodiscard]] std::string ToString() const {
        if (IsBottom()) {
            return "Bottom";
        }
        return IsRight() ? "Right(" + TextOf(RightValue()) + ")" : "Left(" + TextOf(LeftValue()) + ")";
    }

private:
    template <std::size_t Side, typename T>
    Either(std::in_place_index_t<Side> side, T value, std::string_view argName) : _value(side, std::move(value)) {
        if constexpr (Nullable<T>) {
            // Tests the stored value, since `value` has been moved from by now.
            Ensure::That(static_cast<bool>(std::get<Side>(_value)), argName, "Value is null.");
        }
    }

    std::variant<std::monostate, TLeft, TRight> _value;
};

}  // namespace Korvath::Backend
