#pragma once

#include "backend/model/records/transaction.h"
#include "game_model/battle/battle_records.h"

// What a player asks of the server.
namespace Korvath::GameModel {

/// Fits a module into a slot of a robot. A module id of 0 or less clears the slot.
struct InstallModuleCommand final : JsonRecord<InstallModuleCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Content.InstallModuleCommand";

    InstallModuleCommand() = default;
    InstallModuleCommand(int robotItemId, int moduleItemId, int slotIndex)
        : RobotItemId(robotItemId), ModuleItemId(moduleItemId), SlotIndex(slotIndex) {}

    int RobotItemId = 0;
    int ModuleItemId = 0;
    int SlotIndex = 0;

    void Fields(JsonNode json) {
        json("RobotItemId", RobotItemId)("ModuleItemId", ModuleItemId)("SlotIndex", SlotIndex);
    }
};

/// Buys the robot of a blueprint with shards.
struct UnlockRobotCommand final : JsonRecord<UnlockRobotCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Content.UnlockRobotCommand";

    UnlockRobotCommand() = default;
    explicit UnlockRobotCommand(std::string id) : Id(std::move(id)) {}

    JsonText Id;

    void Fields(JsonNode json) { json("Id", Id); }
};

/// Buys the next level of a robot.
struct UpgradeRobotCommand final : JsonRecord<UpgradeRobotCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Content.UpgradeRobotCommand";

    UpgradeRobotCommand() = default;
    explicit UpgradeRobotCommand(int itemId) : ItemId(itemId) {}

    int ItemId = 0;

    void Fields(JsonNode json) { json("ItemId", ItemId); }
};

struct ChangeNameCommand final : JsonRecord<ChangeNameCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.ChangeNameCommand";

    ChangeNameCommand() = default;
    explicit ChangeNameCommand(std::string newName) : NewName(std::move(newName)) {}

    JsonText NewName;

    void Fields(JsonNode json) { json("NewName", NewName); }
};

/// The player has seen the last level-up.
struct MarkLevelUpAsReadCommand final : JsonRecord<MarkLevelUpAsReadCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.MarkLevelUpAsReadCommand";
};

/// Stores the game that was found.
struct UpdateBattleDefinitionCommand final : JsonRecord<UpdateBattleDefinitionCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Battle.UpdateBattleDefinitionCommand";

    UpdateBattleDefinitionCommand() = default;
    explicit UpdateBattleDefinitionCommand(KvtBattleDefinition battleDefinition)
        : BattleDefinition(std::move(battleDefinition)) {}

    Backend::Option<KvtBattleDefinition> BattleDefinition;

    void Fields(JsonNode json) { json("BattleDefinition", BattleDefinition); }
};

/// Stores the squad of a mode: robot item ids, with -1 for an empty place.
struct UpdateBattleFormationCommand final : JsonRecord<UpdateBattleFormationCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Battle.UpdateBattleFormationCommand";

    UpdateBattleFormationCommand() = default;
    UpdateBattleFormationCommand(int gameMode, std::vector<int> robots, std::vector<int> spawnPointIndexes)
        : GameMode(gameMode), Robots(std::move(robots)), SpawnPointIndexes(std::move(spawnPointIndexes)) {}

    int GameMode = 0;
    JsonArray<int> Robots;
    JsonArray<int> SpawnPointIndexes;

    void Fields(JsonNode json) { json("GameMode", GameMode)("Robots", Robots)("SpawnPointIndexes", SpawnPointIndexes); }
};

/// Stores how many waves of the running battle are finished.
struct UpdateBattleProgressCommand final : JsonRecord<UpdateBattleProgressCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Battle.UpdateBattleProgressCommand";

    UpdateBattleProgressCommand() = default;
    UpdateBattleProgressCommand(std::string gameId, int gameMode, int progress)
        : GameId(std::move(gameId)), GameMode(gameMode), Progress(progress) {}

    JsonText GameId;
    int GameMode = 0;
    int Progress = 0;

    void Fields(JsonNode json) { json("GameId", GameId)("GameMode", GameMode)("Progress", Progress); }
};

/// The command of that full type name, developer commands included. Null for an unknown name; a bad body throws
/// `JsonException`.
[[nodiscard]] std::unique_ptr<Backend::ICommand> ReadCommand(std::string_view typeName, std::string_view json);
/// The full type names that `ReadCommand` knows.
[[nodiscard]] std::vector<std::string_view> CommandTypeNames();

}  // namespace Korvath::GameModel
