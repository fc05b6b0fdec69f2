#pragma once

#include <algorithm>
#include <variant>
#include <vector>

#include "backend/model/bundles/readonly_bundle.h"
#include "backend/model/ids/ids.h"
#include "backend/model/ids/item_ids.h"
#include "backend/model/money/money.h"

namespace Korvath::Backend {

// What a loot box can hold. An amount is drawn between its bounds and rounded to a multiple of its step.

struct LootBoxThingNothing {
    bool operator==(const LootBoxThingNothing&) const = default;
};

struct LootBoxThingCurrency {
    Backend::Currency Currency;
    int MinAmount = 1;
    int MaxAmount = 1;
    int Step = 1;
    ReadonlyBundle Attributes{};

    bool operator==(const LootBoxThingCurrency&) const = default;
};

template <typename TId>
struct LootBoxThingOf {
    TId ItemId;
    int MinQuantity = 1;
    int MaxQuantity = 1;
    int Step = 1;
    ReadonlyBundle Attributes{};

    bool operator==(const LootBoxThingOf&) const = default;
};
using LootBoxThingItem = LootBoxThingOf<ItemBlueprintId>;
using LootBoxThingStackableItem = LootBoxThingOf<StackableItemId>;

/// A reward that the game grants by itself.
struct LootBoxThingCustom {
    std::string Name;
    int MinQuantity = 1;
    int MaxQuantity = 1;
    int Step = 1;
    ReadonlyBundle Attributes{};

    bool operator==(const LootBoxThingCustom&) const = default;
};

using ILootBoxThing = std::variant<LootBoxThingNothing, LootBoxThingCurrency, LootBoxThingItem,
                                   LootBoxThingStackableItem, LootBoxThingCustom>;

/// Entries are drawn by weight until their costs have used up the volume.
struct LootBoxGroup {
    struct Entry {
        ILootBoxThing Thing;
        int Weight = 1;
        int Cost = 1;

        bool operator==(const Entry&) const = default;
    };

    LootBoxGroupId Id;
    int Volume = 1;
    std::vector<Entry> Entries{};

    bool operator==(const LootBoxGroup&) const = default;
};

/// A loot box of the catalog. Opening it draws from each of its groups.
struct LootBox {
    LootBoxId Id;
    std::vector<Tag> Tags{};
    /// Empty when the box is not for sale.
    Option<Backend::Price> Price{};
    std::vector<LootBoxGroup> Groups{};

    [[nodiscard]] bool HasTag(const Tag& tag) const { return std::ranges::find(Tags, tag) != Tags.end(); }
    bool operator==(const LootBox&) const = default;
};

}  // namespace Korvath::Backend
