#pragma once

#include "game_model/battle/battle_items.h"
#include "game_model/player/kvt_wallet.h"
#include "game_model/rules/kvt_analytics.h"
#include "game_model/rules/loot_boxes.h"

// The rules of the game over one live player. An operation that throws may have done part of its work.
namespace Korvath::GameModel {

class UpgradeManager {
public:
    UpgradeManager(KvtProfile profile, KvtCatalogPtr catalog, KvtInventory inventory, KvtWallet wallet);
    /// By level number.
    [[nodiscard]] static Collected<UpgradePriceBlueprint> Collect(const Backend::ICatalog& catalog);

    /// Buys the next level, up to the player's own. A refusal throws `OrvaneException`.
    void UpgradeRobot(Backend::ItemId id) const;
    /// Without price or limit.
    void CheatUpgradeRobot(const Backend::Option<HangarRobot>& robot, int level) const;

private:
    KvtProfile _profile;
    KvtCatalogPtr _catalog;
    KvtInventory _inventory;
    KvtWallet _wallet;
};

class BattleManager {
public:
    BattleManager(KvtProfile profile, KvtInventory inventory)
        : _profile(std::move(profile)), _inventory(std::move(inventory)) {}

    void UpdateBattleDefinition(const KvtBattleDefinition& definition) const;
    void UpdateBattleFormation(GameMode mode, std::vector<int> robots, std::vector<int> spawnPositionIndexes) const;
    void UpdateBattleProgress(std::string_view gameId, int mode, int progress) const;
    /// Of every mode.
    void ResetBattleDefinitions() const;
    void ResetBattleProgress() const;
    /// Forgets the definition and the progress that belong to this game.
    void FinishGame(GameMode mode, const Backend::GameId& gameId) const;

private:
    KvtProfile _profile;
    KvtInventory _inventory;
};

class ProgressManager {
public:
    ProgressManager(KvtProfile profile, KvtCatalogPtr catalog, KvtInventory inventory, LootBoxManager lootBoxManager,
                    BattleManager battleManager);
    /// By experience.
    [[nodiscard]] static Collected<LevelBlueprint> CollectLevels(const Backend::ICatalog& catalog);

    /// Puts a new player on the first level and opens its box.
    void Init(KvtAnalytics& analytics);
    /// Opens the box of every level reached, of which the reward item shows the last, and forgets the found games.
    void AddExperience(int amount, KvtAnalytics& analytics);
    /// The rating never falls below 0.
    void AddRating(int change) const;
    /// Empty when the level has no battle box.
    Backend::Option<Backend::LootBoxUnionOpeningResult> GrantBattleReward(int level, KvtAnalytics& analytics);
    void FillLevelUpRewardData(const Backend::LootBoxUnionOpeningResult& result) const;

private:
    KvtProfile _profile;
    KvtCatalogPtr _catalog;
    KvtInventory _inventory;
    LootBoxManager _lootBoxManager;
    BattleManager _battleManager;
};

/// The views of one player with the rules over them.
struct KvtPlayer {
    KvtPlayer(KvtProfile profile, KvtInventory inventory, const Backend::WalletUnion& wallet,
              const KvtCatalogPtr& catalog, Backend::ExperimentsSnapshot experiments);

    KvtProfile Profile;
    KvtInventory Inventory;
    Backend::ExperimentsSnapshot Experiments;
    GameModel::KvtWallet KvtWallet;
    GameModel::UpgradeManager UpgradeManager;
    GameModel::BattleManager BattleManager;
    GameModel::LootBoxManager LootBoxManager;
    GameModel::ProgressManager ProgressManager;
};

}  // namespace Korvath::GameModel
