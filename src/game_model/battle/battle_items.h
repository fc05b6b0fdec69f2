#pragma once

#include "backend/model/player/inventory_union.h"
#include "backend/model/player/profile.h"
#include "game_model/battle/battle_records.h"

// A player's current battle is kept in special items of the inventory, so that it survives a restart.
namespace Korvath::GameModel {

/// An item that belongs to one game.
class BattleGameItem {
public:
    explicit BattleGameItem(Backend::ItemUnion item) : _item(std::move(item)) {}

    /// Empty when there is no game.
    [[nodiscard]] std::string GameId() const { return Attributes().GetString("game_id", ""); }
    void SetGameId(std::string_view id) const { Attributes().Set("game_id", id); }

protected:
    static constexpr const char* GameModePath = "game_mode";

    [[nodiscard]] const Backend::BundleUnion& Attributes() const { return _item.Attributes(); }

private:
    Backend::ItemUnion _item;
};

/// The game that was found for one mode.
class BattleDefinitionItem : public BattleGameItem {
public:
    using BattleGameItem::BattleGameItem;

    [[nodiscard]] GameModel::GameMode GameMode() const {
        return static_cast<GameModel::GameMode>(Attributes().GetInt(GameModePath, 0));
    }
    /// The JSON of a `JsonArray<BattlePlayer>`.
    [[nodiscard]] std::string Opponents() const { return Attributes().GetString("opponents", ""); }

    void SetGameMode(GameModel::GameMode mode) const { Attributes().Set(GameModePath, static_cast<int>(mode)); }
    void SetOpponents(std::string_view json) const { Attributes().Set("opponents", json); }
    /// Does nothing over a snapshot.
    void UpdateBattleDefinition(const KvtBattleDefinition& definition) const;
    /// Keeps the mode.
    void Reset() const;
};

/// How far the running battle has come; one for all modes.
class BattleProgressItem : public BattleGameItem {
public:
    using BattleGameItem::BattleGameItem;

    [[nodiscard]] int GameMode() const { return Attributes().GetInt(GameModePath, -1); }
    /// The finished waves, or -1 outside a battle.
    [[nodiscard]] int Progress() const { return Attributes().GetInt("progress", -1); }

    void SetGameMode(int mode) const { Attributes().Set(GameModePath, mode); }
    void SetProgress(int progress) const { Attributes().Set("progress", progress); }
    void UpdateState(std::string_view gameId, int mode, int progress) const;
    void Reset() const { UpdateState("", 0, -1); }
};

/// The squad for one mode, as it was sent: nothing has checked it.
class BattleFormationItem {
public:
    explicit BattleFormationItem(Backend::ItemUnion item) : _item(std::move(item)) {}

    /// Item ids, with -1 for an empty place.
    [[nodiscard]] std::vector<int> Robots() const { return _item.Attributes().GetIntArray(RobotsPath, {}); }
    [[nodiscard]] std::vector<int> SpawnPositionIndexes() const {
        return _item.Attributes().GetIntArray(SpawnPositionIndexesPath, {});
    }

    void SetRobots(std::vector<int> robots) const { _item.Attributes().Set(RobotsPath, std::move(robots)); }
    void SetSpawnPositionIndexes(std::vector<int> indexes) const {
        _item.Attributes().Set(SpawnPositionIndexesPath, std::move(indexes));
    }
    void Update(std::vector<int> robots, std::vector<int> spawnPositionIndexes) const;

private:
    static constexpr const char* RobotsPath = "robots";
    static constexpr const char* SpawnPositionIndexesPath = "spawn_position_indexes";

    Backend::ItemUnion _item;
};

// The profile holds the id of each item. A missing item is made on a live player, and is none over a snapshot.
namespace BattleUtils {

inline constexpr const char* BattleDefinitionPrefix = "battle_definition_";
inline constexpr const char* BattleFormationPrefix = "battle_formation_";
inline constexpr const char* BattleProgressPath = "battle_progress";

Backend::Option<Backend::ItemUnion> GetBattleItemUnion(const Backend::IProfileProvider& profile,
                                                       const Backend::IInventoryProvider& inventory,
                                                       const std::string& path);
Backend::Option<BattleDefinitionItem> GetBattleDefinitionItem(const Backend::IProfileProvider& profile,
                                                              const Backend::IInventoryProvider& inventory,
                                                              GameMode mode);
Backend::Option<BattleFormationItem> GetBattleFormationItem(const Backend::IProfileProvider& profile,
                                                            const Backend::IInventoryProvider& inventory,
                                                            GameMode mode);
Backend::Option<BattleProgressItem> GetBattleProgressItem(const Backend::IProfileProvider& profile,
                                                          const Backend::IInventoryProvider& inventory);

}  // namespace BattleUtils

}  // namespace Korvath::GameModel
