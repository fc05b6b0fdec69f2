/*
 * Gathers blueprints, loot boxes and stackable items in one set of sections and turns them into a
 * catalog for tests. The adding methods return the builder, so calls can be chained.
 */
#include "game_model/support/game_catalog.h"

namespace Korvath::Testing {

using namespace Backend;

GameCatalog& GameCatalog::Add(std::string_view id, const Tag& tag, ReadonlyBundle attributes, Prices prices) {
    const ItemBlueprintId key(id);
    _sections.ItemBlueprints.Add(
        key, std::make_shared<ItemBlueprint>(key, id, std::vector{tag}, std::move(attributes), std::move(prices)));
    return *this;
}

GameCatalog& GameCatalog::Robot(std::string_view id, const ReadonlyBundle& attributes) {
    auto all = attributes.ToDictionary();
    // TryAdd keeps a formula that the caller gave. Without one, "armorFormula" becomes "armor",
    // which refers to the base value itself.
    for (const std::string statistic : {"durability", "attackDamage", "armor", "armorPiercing", "power"}) {
        all.TryAdd(statistic + "Formula", statistic);
    }
    return Add(id, "robot", ReadonlyBundle(std::move(all)));
}

GameCatalog& GameCatalog::Box(std::string_view id, const std::vector<ILootBoxThing>& things, int draws) {
    LootBox box{LootBoxId(id)};
    for (const auto& thing : things) {
        // A thing gets a group of its own, numbered "0", "1" and so on from the groups already
        // there, so no draw chooses between two things.
        box.Groups.push_back({LootBoxGroupId(std::to_string(box.Groups.size())), draws, {{thing}}});
    }
    _sections.LootBoxes.push_back(std::make_shared<LootBox>(std::move(box)));
    return *this;
}

GameCatalog& GameCatalog::Shard(std::string_view id) {
    _sections.StackableItems.push_back(
        std::make_shared<StackableItem>(StackableItemId(id), id, std::vector<Tag>{GameModel::StackableTags::Shard}));
    return *this;
}

CatalogPtr GameCatalog::Build(int version) const {
    // Working on a copy lets one builder build several times, and Settings count as they stand at
    // this call.
    auto sections = _sections;
    sections.Settings = ReadonlyBundle(Settings);
    return Catalog::FromParts({MakePart(version, std::move(sections))});
}

}  // namespace Korvath::Testing
