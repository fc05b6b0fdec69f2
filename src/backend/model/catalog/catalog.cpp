/*
 * Builds a catalog from its parts and looks up entries by id. The `Find` functions return an
 * option, and the `Get` functions turn a missing entry into a `CatalogException` that names the
 * id. A catalog-bound context offers the same blueprint lookup through whatever catalog it
 * returns.
 */
#include "backend/model/catalog/catalog.h"

#include <fmt/core.h>

#include "platform/immortal.h"

namespace Korvath::Backend {

const CatalogPtr& Catalog::Empty() {
    static const Immortal<CatalogPtr> empty(new Catalog(CatalogVersion::Initial, CatalogData::Empty(), {}));
    return *empty;
}

CatalogPtr Catalog::FromParts(std::vector<CatalogPart> parts) {
    // Besides sharing one instance, this guards the next step: `max_element` on an empty range
    // returns the end, which must not be dereferenced.
    if (parts.empty()) {
        return Empty();
    }
    // The whole catalog takes the highest version among its parts: 3, 7 and 5 give 7.
    const auto version = std::ranges::max_element(parts, {}, &CatalogPart::Version)->Version();
    // The version and the joined data are read from the parts before these are moved into the
    // catalog below.
    auto data = Join({parts.begin(), parts.end()});
    return CatalogPtr(new Catalog(version, std::move(data), std::move(parts)));
}

ItemBlueprintPtr Catalog::GetItemBlueprint(const ItemBlueprintId& itemBlueprintId) const {
    return FindItemBlueprint(itemBlueprintId).GetOrThrow([&] {
        return NotFound("item blueprint", "item_blueprint_id", itemBlueprintId.Value());
    });
}

LootBoxPtr Catalog::GetLootBox(const LootBoxId& id) const {
    return FindLootBox(id).GetOrThrow([&] { return NotFound("loot box", "loot_box_id", id.Value()); });
}

StackableItemPtr Catalog::GetStackableItem(const StackableItemId& id) const {
    return FindStackableItem(id).GetOrThrow(
        [&] { return NotFound("stackable item", "stackable_item_id", id.Value()); });
}

CatalogException Catalog::NotFound(std::string_view what, std::string_view key, std::string_view id) const {
    // The catalog version in the message shows which catalog lacked the entry.
    return CatalogException(
        fmt::format("Could not find {} (catalog_version={},{}={})", what, _version.Value(), key, id));
}

Option<ItemBlueprintPtr> ICatalogBoundContext::FindItemBlueprint(const ItemBlueprintId& itemBlueprintId) const {
    return Catalog()->FindItemBlueprint(itemBlueprintId);
}

ItemBlueprintPtr ICatalogBoundContext::GetItemBlueprint(const ItemBlueprintId& itemBlueprintId) const {
    return FindItemBlueprint(itemBlueprintId).GetOrThrow([&] {
        return CatalogException("Item blueprint not found (blueprint_id=" + itemBlueprintId.Value() + ")");
    });
}

}  // namespace Korvath::Backend
