#pragma once

#include <variant>

#include "backend/model/catalog/catalog.h"
#include "backend/model/player/snapshots.h"

namespace Korvath::Backend {

class ReferenceCategory : public StringId<ReferenceCategory> {
public:
    using StringId::StringId;
};

/// An item points at another item of its player.
struct ItemReference {
    ReferenceCategory Category;
    Backend::ItemId ItemId;

    /// The reference that a whole-number attribute holds. Any other attribute holds none.
    [[nodiscard]] static Option<ItemReference> FromAttribute(const ReferenceCategory& category,
                                                             const ItemSnapshot& item, const BundlePath& path) {
        const auto value = item.Attributes.GetOptional(path);
        if (!value || value->UnderlyingType() != BundleType::Int64) {
            return None;
        }
        return ItemReference{category, Backend::ItemId(value->AsInt())};
    }

    bool operator==(const ItemReference&) const = default;
};

/// An item points at a blueprint.
struct ItemBlueprintReference {
    ReferenceCategory Category;
    ItemBlueprintId BlueprintId;

    bool operator==(const ItemBlueprintReference&) const = default;
};

using IReference = std::variant<ItemReference, ItemBlueprintReference>;

struct ItemReferences {
    Backend::ItemId ItemId;
    std::vector<IReference> References;
};

/// What the items of a player point at, for the administration panel.
struct ReferencesSnapshot {
    std::vector<ItemReferences> Items;
};

class IItemReferencesFactory {
public:
    virtual ~IItemReferencesFactory() = default;
    [[nodiscard]] virtual std::vector<IReference> BuildReferences(const ICatalog& catalog, const PlayerSnapshot& player,
                                                                  const ItemSnapshot& item) const = 0;
};

}  // namespace Korvath::Backend
