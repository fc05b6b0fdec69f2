#pragma once

#include "backend/model/catalog/catalog_progression.h"
#include "backend/model/loot/loot_box.h"
#include "backend/model/records/experiment_description.h"
#include "backend/model/records/push_notification.h"

namespace Korvath::Backend {

using LootBoxPtr = std::shared_ptr<const LootBox>;
using PushNotificationMap = OrderedMap<PushNotificationDescriptionId, PushNotificationDescription>;

/// What a catalog is made from.
struct CatalogSections {
    ReadonlyBundle Settings{};
    std::vector<BundlePath> SettingsHiddenFromClient{};
    std::vector<ExperimentDescription> Experiments{};
    ItemBlueprintMap ItemBlueprints{};
    std::vector<LootBoxPtr> LootBoxes{};
    std::vector<StackableItemPtr> StackableItems{};
    std::vector<CurrencyDescription> Currencies{};
    PushNotificationMap PushNotificationMessages{};
    CatalogProgressions Progressions{};
};

/// The indexed sections of a catalog or of one part. It never changes, and its copies share their content.
class CatalogData {
public:
    /// Two loot boxes or two stackable items with one id throw `ArgumentException`.
    explicit CatalogData(CatalogSections sections);

    [[nodiscard]] static const CatalogData& Empty();

    /// Every section of every input, in their order. Inputs never override each other: all the keys that are defined
    /// twice are reported in one `ValidationException`.
    [[nodiscard]] static CatalogData Join(const std::vector<CatalogData>& parts);

    [[nodiscard]] const ReadonlyBundle& Settings() const;
    [[nodiscard]] const std::vector<BundlePath>& SettingsHiddenFromClient() const;
    [[nodiscard]] const std::vector<ExperimentDescription>& Experiments() const;
    [[nodiscard]] const std::vector<ItemBlueprintPtr>& ItemBlueprints() const;
    [[nodiscard]] const ItemBlueprintMap& ItemBlueprintsById() const;
    [[nodiscard]] const std::vector<LootBoxPtr>& LootBoxes() const;
    [[nodiscard]] const std::vector<StackableItemPtr>& StackableItems() const;
    [[nodiscard]] const std::vector<CurrencyDescription>& Currencies() const;
    [[nodiscard]] const PushNotificationMap& PushNotificationMessages() const;
    [[nodiscard]] const CatalogProgressions& Progressions() const;

    [[nodiscard]] Option<ItemBlueprintPtr> FindItemBlueprint(const ItemBlueprintId& id) const;
    [[nodiscard]] const std::vector<ItemBlueprintPtr>& FindItemBlueprints(const Tag& tag) const;
    [[nodiscard]] Option<LootBoxPtr> FindLootBox(const LootBoxId& id) const;
    [[nodiscard]] Option<StackableItemPtr> FindStackableItem(const StackableItemId& id) const;

private:
    struct Content;

    std::shared_ptr<const Content> _content;
};

using ICatalogData = CatalogData;

}  // namespace Korvath::Backend
