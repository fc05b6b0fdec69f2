/*
 * Guards the numbers of items and stackable amounts where they are made. Negative values are
 * refused by `ItemId::ValueOf` and the public amount constructor, whereas `Held` lets them through
 * for replay.
 */
#include "backend/model/ids/item_ids.h"

#include <limits>

#include <fmt/core.h>

#include "backend/common/ensure.h"
#include "platform/text.h"

namespace Korvath::Backend {

ItemId ItemId::ValueOf(int value) {
    Ensure::That(value >= 0, "Item ID can't be less then zero.");
    return ItemId(value);
}

ItemId ItemId::Next() const {
    // Tested before the addition, since overflowing a signed int is undefined.
    if (Value() == std::numeric_limits<int>::max()) {
        throw OverflowException("There is no item ID left.");
    }
    return ItemId(Value() + 1);
}

ItemBlueprintId ItemBlueprintId::ValueOf(std::string_view value) {
    return ItemBlueprintId(Text::ToLower(value));
}

StackableItemAmount::StackableItemAmount(StackableItemId id, int amount) : Id(std::move(id)), Amount(amount) {
    if (amount < 0) {
        // The message reads the member `Id`, because the parameter `id` has already been moved
        // from.
        throw InvalidOperationException(
            fmt::format("A stackable amount can't be negative (id={},amount={})", Id.Value(), amount));
    }
}

StackableItemAmount StackableItemAmount::Held(StackableItemId id, int amount) {
    // The extra argument selects the private constructor without the check, so an amount of -3
    // stays -3.
    return {std::move(id), amount, Unchecked{}};
}

std::string StackableItemAmount::ToString() const {
    return fmt::format("Id={},Amount={}", Id.Value(), Amount);
}

}  // namespace Korvath::Backend
