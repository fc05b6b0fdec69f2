#pragma once

#include "backend/common/validated.h"
#include "backend/model/bundles/readonly_bundle.h"
#include "backend/model/ids/ids.h"
#include "backend/model/ids/item_ids.h"
#include "backend/model/money/money.h"

namespace Korvath::Backend {

/// What the catalog says about anything that a player can own.
struct CatalogGood {
    /// Refuses a blank name.
    CatalogGood(std::string_view name, std::vector<Tag> tags, ReadonlyBundle attributes, Backend::Prices prices);

    std::string Name;
    std::vector<Tag> Tags;
    ReadonlyBundle Attributes;
    Backend::Prices Prices;

    [[nodiscard]] bool HasTag(const Tag& tag) const;
    [[nodiscard]] Option<Price> FindPriceIn(const Currency& currency) const { return Prices.FindPriceIn(currency); }
};

/// A kind of unique item, or any other record of the catalog. It is also the place that its validation errors name.
struct ItemBlueprint final : CatalogGood, IErrorLocation {
    ItemBlueprint(ItemBlueprintId id, std::string_view name, std::vector<Tag> tags = {}, ReadonlyBundle attributes = {},
                  Backend::Prices prices = {})
        : CatalogGood(name, std::move(tags), std::move(attributes), std::move(prices)), Id(std::move(id)) {}

    ItemBlueprintId Id;

    [[nodiscard]] std::string ToString() const override { return "Blueprint(id=" + Id.Value() + ")"; }
};

/// A countable good, which an inventory holds only as an amount.
struct StackableItem final : CatalogGood {
    StackableItem(StackableItemId id, std::string_view name, std::vector<Tag> tags = {}, ReadonlyBundle attributes = {},
                  Backend::Prices prices = {})
        : CatalogGood(name, std::move(tags), std::move(attributes), std::move(prices)), Id(std::move(id)) {}

    StackableItemId Id;
};

using ItemBlueprintPtr = std::shared_ptr<const ItemBlueprint>;
using ItemBlueprintMap = OrderedMap<ItemBlueprintId, ItemBlueprintPtr>;
using StackableItemPtr = std::shared_ptr<const StackableItem>;

}  // namespace Korvath::Backend
