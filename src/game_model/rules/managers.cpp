/*
 * Carries out robot upgrades, battle bookkeeping and player progress by writing through the
 * profile, inventory and wallet given at construction, with prices and levels read from the
 * catalog. Progress builds on the rest: a gained level opens loot boxes through one manager and
 * clears battle definitions through another. The level list must be ordered by experience, since
 * gained levels are found by binary search. Changes are written one by one with no rollback, so
 * the order of checks and writes matters.
 */
#include "game_model/rules/managers.h"

#include <algorithm>
#include <limits>

namespace Korvath::GameModel {

using namespace Backend;

namespace {

// The prefix of the blueprint id alone selects the items, so a caller must pass one that matches
// only items View can wrap.
template <typename View>
void ResetAll(const KvtInventory& inventory, std::string_view prefix) {
    for (const auto& item : inventory.BackedInventory().FindAllItems()) {
        if (item.BlueprintId().Value().starts_with(prefix)) {
            View(item).Reset();
        }
    }
}

}  // namespace

UpgradeManager::UpgradeManager(KvtProfile profile, KvtCatalogPtr catalog, KvtInventory inventory, KvtWallet wallet)
    : _profile(std::move(profile)),
      _catalog(std::move(catalog)),
      _inventory(std::move(inventory)),
      _wallet(std::move(wallet)) {}

Collected<UpgradePriceBlueprint> UpgradeManager::Collect(const ICatalog& catalog) {
    return SortedBy(CollectByTag(catalog, UpgradePriceBlueprint::UpgradePriceTag, UpgradePriceBlueprint::CreateFrom),
                    &UpgradePriceBlueprint::LevelNumber);
}

// Every refusal here comes before the withdrawal, so a rejected upgrade costs nothing.
void UpgradeManager::UpgradeRobot(ItemId id) const {
    const auto item = _inventory.FindItemByItemId(id);
    if (!item || !HangarRobot::IsRobotItem(*_catalog->Raw, *item)) {
        throw OrvaneException("[Upgrade] robot was not found");
    }
    const HangarRobot robot(*item);
    // A robot may reach the player's level but not pass it: with the player at 5, a robot at 4
    // goes on to 5, while one at 5 is refused.
    if (robot.Level() >= _profile.Level()) {
        throw OrvaneException("[Upgrade] new level > player level");
    }
    const int nextLevel = robot.Level() + 1;
    // A price row is keyed by the level it leads to, so going from 3 to 4 looks up row 4.
    const auto* upgrade = FindBy(_catalog->UpgradePrices, nextLevel, &UpgradePriceBlueprint::LevelNumber);
    if (!upgrade) {
        throw OrvaneException("[Upgrade] upgrade price config was not found");
    }
    if (!_wallet.CanAfford(upgrade->Price)) {
        throw OrvaneException("[Upgrade] not enough money for upgrade");
    }
    // The price is optional, and a level without one takes nothing from the wallet.
    if (upgrade->Price) {
        _wallet.Withdraw(*upgrade->Price);
    }
    robot.SetNewLevel(nextLevel, _catalog->Settings);
}

void UpgradeManager::CheatUpgradeRobot(const Option<HangarRobot>& robot, int level) const {
    if (robot) {
        robot->SetNewLevel(level, _catalog->Settings);
    }
}

void BattleManager::UpdateBattleDefinition(const KvtBattleDefinition& definition) const {
    BattleUtils::GetBattleDefinitionItem(_profile, _inventory, static_cast<GameMode>(definition.GameMode))
        ->UpdateBattleDefinition(definition);
}

void BattleManager::UpdateBattleFormation(GameMode mode, std::vector<int> robots,
                                          std::vector<int> spawnPositionIndexes) const {
    BattleUtils::GetBattleFormationItem(_profile, _inventory, mode)
        ->Update(std::move(robots), std::move(spawnPositionIndexes));
}

void BattleManager::UpdateBattleProgress(std::string_view gameId, int mode, int progress) const {
    BattleUtils::GetBattleProgressItem(_profile, _inventory)->UpdateState(gameId, mode, progress);
}

void BattleManager::ResetBattleDefinitions() const {
    ResetAll<BattleDefinitionItem>(_inventory, BattleUtils::BattleDefinitionPrefix);
}

void BattleManager::ResetBattleProgress() const {
    ResetAll<BattleProgressItem>(_inventory, BattleUtils::BattleProgressPath);
}

// Each item is compared on its own, so a late finish of one game leaves alone data that already
// belongs to another.
void BattleManager::FinishGame(GameMode mode, const GameId& gameId) const {
    const auto progress = *BattleUtils::GetBattleProgressItem(_profile, _inventory);
    const auto definition = *BattleUtils::GetBattleDefinitionItem(_profile, _inventory, mode);
    if (progress.GameId() == gameId.Value()) {
        progress.Reset();
    }
    if (definition.GameId() == gameId.Value()) {
        definition.Reset();
    }
}

ProgressManager::ProgressManager(KvtProfile profile, KvtCatalogPtr catalog, KvtInventory inventory,
                                 LootBoxManager lootBoxManager, BattleManager battleManager)
    : _profile(std::move(profile)),
      _catalog(std::move(catalog)),
      _inventory(std::move(inventory)),
      _lootBoxManager(std::move(lootBoxManager)),
      _battleManager(std::move(battleManager)) {}

// The order is by experience and not by level number, because AddExperience searches the list by
// experience.
Collected<LevelBlueprint> ProgressManager::CollectLevels(const ICatalog& catalog) {
    return SortedBy(CollectByTag(catalog, LevelBlueprint::LevelTag, LevelBlueprint::CreateFrom),
                    &LevelBlueprint::Experience);
}

void ProgressManager::Init(KvtAnalytics& analytics) {
    _profile.SetExperience(0);
    const auto& levels = _catalog->LevelBlueprints;
    // When no level starts at 0 experience, a new player gets no level, box or analytics event
    // here.
    if (levels.empty() || levels.front().Experience > 0) {
        return;
    }
    const auto& first = levels.front();
    _profile.SetLevel(first.LevelNumber);
    if (!first.LevelUpLootBoxId.empty()) {
        _lootBoxManager.Open(first.LevelUpLootBoxId);
    }
    analytics.TrackLevelUp(first.LevelNumber);
}

void ProgressManager::AddExperience(int amount, KvtAnalytics& analytics) {
    const int before = _profile.Experience();
    // The sum is taken in 64 bits and capped before it is narrowed: 2,000,000,000 + 500,000,000
    // would overflow an int.
    const int after =
        CheckedAmount(std::min<std::int64_t>(std::int64_t{before} + amount, _catalog->Settings.PlayerMaxExperience()));
    _profile.SetExperience(after);

    const auto& levels = _catalog->LevelBlueprints;
    // Both searches find the first level that lies above the given experience, so the levels
    // between them are those just reached. With thresholds 0, 100 and 250, going from 50 to 250
    // gives the range 100 to 250, since a threshold hit exactly counts as reached.
    const auto first = std::ranges::upper_bound(levels, before, {}, &LevelBlueprint::Experience);
    const auto last = std::ranges::upper_bound(levels, after, {}, &LevelBlueprint::Experience);
    // Covers a gain that crosses no threshold as well as experience that went down, which never
    // takes a level away.
    if (last <= first) {
        return;
    }
    const std::span reached(first, last);
    const int level = reached.back().LevelNumber;
    _profile.SetLevel(level);
    _profile.SetLevelUp(level);
    _battleManager.ResetBattleDefinitions();
    analytics.TrackLevelUp(level);
    // A jump over several levels stores only the highest, yet each level's box is opened, lowest
    // first.
    for (const auto& blueprint : reached) {
        if (!blueprint.LevelUpLootBoxId.empty()) {
            FillLevelUpRewardData(_lootBoxManager.Open(blueprint.LevelUpLootBoxId));
        }
    }
}

void ProgressManager::AddRating(int change) const {
    // Widening to 64 bits keeps a large change from overflowing before the clamp. A rating of 20
    // with a change of -50 becomes 0.
    const auto rating = static_cast<int>(
        std::clamp<std::int64_t>(std::int64_t{_profile.Rating()} + change, 0, std::numeric_limits<int>::max()));
    _profile.SetRating(rating);
    _profile.SetMatchmakingRating(rating);
}

Option<LootBoxUnionOpeningResult> ProgressManager::GrantBattleReward(int level, KvtAnalytics&) {
    const auto* blueprint = FindBy(_catalog->LevelBlueprints, level, &LevelBlueprint::LevelNumber);
    if (!blueprint || blueprint->BattleRewardLootBoxId.empty()) {
        return None;
    }
    return _lootBoxManager.Open(blueprint->BattleRewardLootBoxId);
}

void ProgressManager::FillLevelUpRewardData(const LootBoxUnionOpeningResult& result) const {
    using namespace LootBoxExtensions;
    _inventory.GrantLevelUpReward().Update(ExtractSilverReward(result), ExtractGoldReward(result),
                                           ExtractRobotReward(result, *_catalog),
                                           ExtractModuleReward(result, *_catalog));
}

// Members are built in the order the struct declares them, and the managers take the members and
// not the moved-from parameters. Each manager must therefore stay declared after the views and
// managers it is given.
KvtPlayer::KvtPlayer(KvtProfile profile, KvtInventory inventory, const WalletUnion& wallet,
                     const KvtCatalogPtr& catalog, ExperimentsSnapshot experiments)
    : Profile(std::move(profile)),
      Inventory(std::move(inventory)),
      Experiments(std::move(experiments)),
      KvtWallet(catalog, wallet),
      UpgradeManager(Profile, catalog, Inventory, KvtWallet),
      BattleManager(Profile, Inventory),
      LootBoxManager(Inventory, wallet, catalog),
      ProgressManager(Profile, catalog, Inventory, LootBoxManager, BattleManager) {}

}  // namespace Korvath::GameModel
