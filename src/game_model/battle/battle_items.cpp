/*
 * Finds a player's battle items and updates them. The profile's attributes map a path, such as
 * "battle_formation_" plus the mode's name, to an item id; the typed getters pass their path to
 * one shared lookup and wrap the item it finds. Over a writable inventory a getter may change the
 * player's data, because a missing item is granted on first use.
 */
#include "game_model/battle/battle_items.h"

namespace Korvath::GameModel {

using namespace Backend;

namespace {

template <typename View>
Option<View> GetItem(const IProfileProvider& profile, const IInventoryProvider& inventory, const std::string& path) {
    return BattleUtils::GetBattleItemUnion(profile, inventory, path).Map([](const auto& item) { return View(item); });
}

}  // namespace

void BattleDefinitionItem::UpdateBattleDefinition(const KvtBattleDefinition& definition) const {
    if (Attributes().IsReadonly()) {
        return;
    }
    // Required runs before anything is written, so if it throws, the item keeps its former game
    // whole.
    SetGameId(definition.GameId.Required("GameId"));
    SetGameMode(static_cast<GameModel::GameMode>(definition.GameMode));
    SetOpponents(Json::Write(definition.Opponents));
}

void BattleDefinitionItem::Reset() const {
    SetGameId("");
    SetOpponents("");
}

void BattleProgressItem::UpdateState(std::string_view gameId, int mode, int progress) const {
    SetGameId(gameId);
    SetGameMode(mode);
    SetProgress(progress);
}

// The lists go together by position: the spawn index at place 2 belongs to the robot at place 2,
// even when that place is empty.
void BattleFormationItem::Update(std::vector<int> robots, std::vector<int> spawnPositionIndexes) const {
    SetRobots(std::move(robots));
    SetSpawnPositionIndexes(std::move(spawnPositionIndexes));
}

Option<ItemUnion> BattleUtils::GetBattleItemUnion(const IProfileProvider& profile, const IInventoryProvider& inventory,
                                                  const std::string& path) {
    const auto& attributes = profile.GetRawProfile().Attributes();
    const auto& items = inventory.GetRawInventory();
    // -1 means that no id was recorded. A recorded id settles the matter: nothing new is granted,
    // even if the item cannot be found.
    if (const int id = attributes.GetInt(path, -1); id != -1) {
        return items.GetItemById(ItemId::ValueOf(id));
    }
    if (items.IsReadonly()) {
        return None;
    }
    // The path doubles as the blueprint id. Storing the new item's id under it makes the next call
    // find this item instead of granting another.
    const auto item = items.GrantItem(ItemBlueprintId::Unsafe(path), false);
    attributes.Set(path, item.Id());
    return item;
}

Option<BattleDefinitionItem> BattleUtils::GetBattleDefinitionItem(const IProfileProvider& profile,
                                                                  const IInventoryProvider& inventory, GameMode mode) {
    return GetItem<BattleDefinitionItem>(profile, inventory, BattleDefinitionPrefix + NameOf(mode));
}

Option<BattleFormationItem> BattleUtils::GetBattleFormationItem(const IProfileProvider& profile,
                                                                const IInventoryProvider& inventory, GameMode mode) {
    return GetItem<BattleFormationItem>(profile, inventory, BattleFormationPrefix + NameOf(mode));
}

Option<BattleProgressItem> BattleUtils::GetBattleProgressItem(const IProfileProvider& profile,
                                                              const IInventoryProvider& inventory) {
    return GetItem<BattleProgressItem>(profile, inventory, BattleProgressPath);
}

}  // namespace Korvath::GameModel
