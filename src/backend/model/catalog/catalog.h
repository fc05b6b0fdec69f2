#pragma once

#include "backend/model/catalog/catalog_data.h"
#include "backend/model/ids/catalog_ids.h"

namespace Korvath::Backend {

/// Something that a caller requires is not in the catalog.
KORVATH_EXCEPTION(CatalogException, OrvaneException);

/// A piece of the catalog, as the server hands it out. Cheap to copy.
class CatalogPart final : public CatalogData {
public:
    CatalogPart(CatalogPartId id, CatalogVersion version, CatalogData data)
        : CatalogData(std::move(data)), _id(std::move(id)), _version(version) {}

    [[nodiscard]] const CatalogPartId& Id() const { return _id; }
    [[nodiscard]] CatalogVersion Version() const { return _version; }
    [[nodiscard]] const CatalogData& Data() const { return *this; }

private:
    CatalogPartId _id;
    CatalogVersion _version;
};

class Catalog;
using CatalogPtr = std::shared_ptr<const Catalog>;
using ICatalog = Catalog;
using ICatalogPart = CatalogPart;

/// The content of the game, joined from its parts. It never changes: new parts give a new catalog.
class Catalog final : public CatalogData {
public:
    [[nodiscard]] static const CatalogPtr& Empty();
    /// Takes the highest version of the parts. Throws as `CatalogData::Join` does.
    [[nodiscard]] static CatalogPtr FromParts(std::vector<CatalogPart> parts);

    [[nodiscard]] CatalogId Id() const { return CatalogId::Default(); }
    [[nodiscard]] CatalogVersion Version() const { return _version; }
    [[nodiscard]] const CatalogData& Data() const { return *this; }
    [[nodiscard]] const std::vector<CatalogPart>& Parts() const { return _parts; }

    // These throw `CatalogException` for an unknown id.
    ItemBlueprintPtr GetItemBlueprint(const ItemBlueprintId& itemBlueprintId) const;
    LootBoxPtr GetLootBox(const LootBoxId& id) const;
    StackableItemPtr GetStackableItem(const StackableItemId& id) const;

private:
    Catalog(CatalogVersion version, CatalogData data, std::vector<CatalogPart> parts)
        : CatalogData(std::move(data)), _version(version), _parts(std::move(parts)) {}

    [[nodiscard]] CatalogException NotFound(std::string_view what, std::string_view key, std::string_view id) const;

    CatalogVersion _version;
    std::vector<CatalogPart> _parts;
};

/// An operation that works against one catalog.
class ICatalogBoundContext {
public:
    virtual ~ICatalogBoundContext() = default;

    [[nodiscard]] virtual const CatalogPtr& Catalog() const = 0;

    [[nodiscard]] Option<ItemBlueprintPtr> FindItemBlueprint(const ItemBlueprintId& itemBlueprintId) const;
    /// Throws `CatalogException` for an unknown id.
    ItemBlueprintPtr GetItemBlueprint(const ItemBlueprintId& itemBlueprintId) const;
};

}  // namespace Korvath::Backend
