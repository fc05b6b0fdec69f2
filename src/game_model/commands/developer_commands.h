/*
 * Describes requests that change a player's state directly, and offers short builders for some of
 * them. A record names itself in TypeName and, when it carries data, lists its members once in
 * Fields, so that one list serves both reading and writing of JSON. The records check nothing
 * themselves: an id or an amount is looked at when the matching handler in developer_handlers.cpp
 * executes the command. One builder, UnlockRobot, makes the ordinary player command instead of a
 * cheat.
 */
#pragma once

#include "game_model/commands/commands.h"

// Commands that put a test player into a wanted state. A server handles them only when its host asks for it.
namespace Korvath::GameModel {

/// Opens any box of the catalog, for nothing.
struct OpenLootBoxCommand final : JsonRecord<OpenLootBoxCommand, Backend::ICommand> {
    // The name is a spelled-out string, so renaming the struct or moving it to another namespace
    // does not change it.
    static constexpr std::string_view TypeName = "Korvath.Commands.LootBox.OpenLootBoxCommand";

    // The constructor below takes away the implicit default one, so it is asked for by name. It
    // gives an empty command whose members can then be filled through Fields.
    OpenLootBoxCommand() = default;
    explicit OpenLootBoxCommand(std::string lootBoxId) : LootBoxId(std::move(lootBoxId)) {}

    JsonText LootBoxId;

    void Fields(JsonNode json) { json("LootBoxId", LootBoxId); }
};

// Asks for Amount copies of every module in the catalog, not Amount modules in total: with 3
// module blueprints and an Amount of 2, the handler makes 6 grants.
struct CheatAddAllModulesCommand final : JsonRecord<CheatAddAllModulesCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatAddAllModulesCommand";

    CheatAddAllModulesCommand() = default;
    explicit CheatAddAllModulesCommand(int amount) : Amount(amount) {}

    // The default of 0 grants nothing, because the handler's loop then makes no pass.
    int Amount = 0;

    void Fields(JsonNode json) { json("Amount", Amount); }
};

// Carries no amount: the handler gives the fixed ShardsPerCheat of each shard item. With no data
// to map, the record needs no Fields.
struct CheatAddAllShardsCommand final : JsonRecord<CheatAddAllShardsCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatAddAllShardsCommand";
};

struct CheatAddCurrencyCommand final : JsonRecord<CheatAddCurrencyCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatAddCurrencyCommand";

    CheatAddCurrencyCommand() = default;
    CheatAddCurrencyCommand(std::string currency, int amount) : Currency(std::move(currency)), Amount(amount) {}

    // Travels as text and becomes a Currency only in the handler.
    JsonText Currency;
    int Amount = 0;

    void Fields(JsonNode json) { json("Currency", Currency)("Amount", Amount); }
};

struct CheatAddExperienceCommand final : JsonRecord<CheatAddExperienceCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatAddExperienceCommand";

    CheatAddExperienceCommand() = default;
    explicit CheatAddExperienceCommand(int amount) : Amount(amount) {}

    // Experience to add to what the player has, not a total to reach.
    int Amount = 0;

    void Fields(JsonNode json) { json("Amount", Amount); }
};

struct CheatAddModuleCommand final : JsonRecord<CheatAddModuleCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatAddModuleCommand";

    CheatAddModuleCommand() = default;
    explicit CheatAddModuleCommand(std::string blueprintId) : BlueprintId(std::move(blueprintId)) {}

    // A blueprint id, which names a kind of module. It is not the item id of a module that the
    // player already owns.
    JsonText BlueprintId;

    void Fields(JsonNode json) { json("BlueprintId", BlueprintId); }
};

struct CheatGrantBattleRewardCommand final : JsonRecord<CheatGrantBattleRewardCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatGrantBattleRewardCommand";

    CheatGrantBattleRewardCommand() = default;
    explicit CheatGrantBattleRewardCommand(int level) : Level(level) {}

    // The level whose battle reward is granted. The handler passes it on as it is and does not
    // look at the player's own level.
    int Level = 0;

    void Fields(JsonNode json) { json("Level", Level); }
};

// Moves the player to the start of the next level by adding the missing experience. At the last
// level of the catalog it does nothing.
struct CheatLevelUpCommand final : JsonRecord<CheatLevelUpCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatLevelUpCommand";
};

// Adds the experience that the last level in the catalog's list asks for. A player who already has
// that much keeps it unchanged.
struct CheatSetMaxLevelCommand final : JsonRecord<CheatSetMaxLevelCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatSetMaxLevelCommand";
};

/// Brings every robot to the player's level, up or down.
struct CheatMaxUpgradeAllRobotsCommand final : JsonRecord<CheatMaxUpgradeAllRobotsCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatMaxUpgradeAllRobotsCommand";
};

/// Brings the robot of a blueprint to the player's level.
struct CheatMaxUpgradeRobotCommand final : JsonRecord<CheatMaxUpgradeRobotCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatMaxUpgradeRobotCommand";

    CheatMaxUpgradeRobotCommand() = default;
    explicit CheatMaxUpgradeRobotCommand(std::string id) : Id(std::move(id)) {}

    JsonText Id;

    void Fields(JsonNode json) { json("Id", Id); }
};

/// Raises the robot of a blueprint by one level, with no limit.
struct CheatUpgradeRobotNextLevelCommand final : JsonRecord<CheatUpgradeRobotNextLevelCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatUpgradeRobotNextLevelCommand";

    CheatUpgradeRobotNextLevelCommand() = default;
    explicit CheatUpgradeRobotNextLevelCommand(std::string robotId) : RobotId(std::move(robotId)) {}

    JsonText RobotId;

    void Fields(JsonNode json) { json("RobotId", RobotId); }
};

// Grants one robot by its blueprint id without going through shards. An empty id or a robot that
// the player already has is refused with an exception.
struct CheatUnlockRobotCommand final : JsonRecord<CheatUnlockRobotCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatUnlockRobotCommand";

    CheatUnlockRobotCommand() = default;
    explicit CheatUnlockRobotCommand(std::string id) : Id(std::move(id)) {}

    JsonText Id;

    void Fields(JsonNode json) { json("Id", Id); }
};

struct CheatUnlockAllRobotsCommand final : JsonRecord<CheatUnlockAllRobotsCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatUnlockAllRobotsCommand";
};

struct CheatResetAllBattleDataCommand final : JsonRecord<CheatResetAllBattleDataCommand, Backend::ICommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatResetAllBattleDataCommand";
};

namespace Command {

// Builds the player's own command, whose handler goes through GrantRobotForShards. That handler is
// registered by RegisterPlayerHandlers, so this builder does not depend on the developer handlers.
[[nodiscard]] inline UnlockRobotCommand UnlockRobot(std::string id) {
    return UnlockRobotCommand(std::move(id));
}
// The type is written with GameModel:: because this function has the same name and hides it inside
// Command. Without the qualifier, the return statement would call this function again, without
// end.
[[nodiscard]] inline GameModel::OpenLootBoxCommand OpenLootBoxCommand(std::string lootBoxId) {
    return GameModel::OpenLootBoxCommand(std::move(lootBoxId));
}
[[nodiscard]] inline CheatUnlockRobotCommand CheatUnlockRobot(std::string id) {
    return CheatUnlockRobotCommand(std::move(id));
}
// Builds the command that brings a robot to the player's level. To raise it by a single level,
// construct CheatUpgradeRobotNextLevelCommand directly.
[[nodiscard]] inline CheatMaxUpgradeRobotCommand CheatUpgradeRobot(std::string id) {
    return CheatMaxUpgradeRobotCommand(std::move(id));
}
[[nodiscard]] inline GameModel::CheatAddExperienceCommand CheatAddExperienceCommand(int amount) {
    return GameModel::CheatAddExperienceCommand(amount);
}

}  // namespace Command

}  // namespace Korvath::GameModel
