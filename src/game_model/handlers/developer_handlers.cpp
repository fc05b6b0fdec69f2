/*
 * Executes the developer commands on the live player. The engine binds a KvtContext, the handler
 * base exposes its catalog, inventory, wallet and profile, and Execute turns the command into
 * calls on these or on the player's managers. Handlers that call Analytics() need
 * KvtHandlerWithAnalytics as their base; the default base does not offer it. Changes of level are
 * made by adding experience through ProgressManager, never by writing a level. The handlers sit in
 * an unnamed namespace, so RegisterDeveloperHandlers at the end is their way out of this file.
 */
#include "game_model/commands/developer_commands.h"
#include "game_model/handlers/kvt_handler.h"
#include "game_model/handlers/meta.h"

namespace Korvath::GameModel {

using namespace Backend;

namespace {

// Given per shard item and per command: a catalog with 4 shard items yields 4 grants of 1000.
constexpr int ShardsPerCheat = 1000;

// Tops the player's total experience up to the level's threshold and never lowers it. With a
// threshold of 500, a player at 320 gets 180 more, and a player at 500 or above gets nothing. The
// check also keeps a negative difference away from AddExperience.
void Reach(const LevelBlueprint& level, KvtPlayer& player, KvtAnalytics& analytics) {
    if (level.Experience > player.Profile.Experience()) {
        player.ProgressManager.AddExperience(level.Experience - player.Profile.Experience(), analytics);
    }
}

struct OpenLootBoxCommandHandler final : KvtCommandHandler<OpenLootBoxCommand, KvtHandlerWithAnalytics> {
    static constexpr std::string_view TypeName = "Korvath.Commands.LootBox.OpenLootBoxCommandHandler";

    void Execute(const OpenLootBoxCommand& command) override { Player().LootBoxManager.Open(command.LootBoxId); }
};

struct CheatAddAllModulesCommandHandler final : KvtCommandHandler<CheatAddAllModulesCommand, KvtHandlerWithAnalytics> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatAddAllModulesCommandHandler";

    void Execute(const CheatAddAllModulesCommand& command) override {
        for (const auto& module : Catalog().ModuleBlueprints) {
            // GrantModule gives one module a call, hence the inner loop. An Amount of zero or less
            // makes no pass and grants nothing.
            for (int i = 0; i < command.Amount; ++i) {
                Inventory().GrantModule(module.BlueprintId);
            }
        }
    }
};

struct CheatAddAllShardsCommandHandler final : KvtCommandHandler<CheatAddAllShardsCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatAddAllShardsCommandHandler";

    void Execute(const CheatAddAllShardsCommand&) override {
        // Shards are found by their tag among all stackable items of the raw catalog, so a new
        // shard item is covered as soon as it carries the tag. The grant likewise goes to the
        // backing inventory, which takes an item id and a quantity.
        for (const auto& item : Catalog().Raw->StackableItems()) {
            if (item->HasTag(StackableTags::Shard)) {
                Inventory().BackedInventory().GrantStackableItems(item->Id, ShardsPerCheat);
            }
        }
    }
};

struct CheatAddCurrencyCommandHandler final : KvtCommandHandler<CheatAddCurrencyCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatAddCurrencyCommandHandler";

    void Execute(const CheatAddCurrencyCommand& command) override {
        // The text from the command is turned into a Currency here, and the grant is entered with
        // Gift as its source.
        Wallet().Grant(command.Amount, Currency(command.Currency), CurrencySource::Gift);
    }
};

struct CheatAddExperienceCommandHandler final : KvtCommandHandler<CheatAddExperienceCommand, KvtHandlerWithAnalytics> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatAddExperienceCommandHandler";

    void Execute(const CheatAddExperienceCommand& command) override {
        Player().ProgressManager.AddExperience(command.Amount, Analytics());
    }
};

struct CheatAddModuleCommandHandler final : KvtCommandHandler<CheatAddModuleCommand, KvtHandlerWithAnalytics> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatAddModuleCommandHandler";

    void Execute(const CheatAddModuleCommand& command) override {
        // The text becomes an ItemBlueprintId first, since GrantModule works from a blueprint and
        // creates the item from it.
        Inventory().GrantModule(ItemBlueprintId::ValueOf(command.BlueprintId));
    }
};

struct CheatGrantBattleRewardCommandHandler final
    : KvtCommandHandler<CheatGrantBattleRewardCommand, KvtHandlerWithAnalytics> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatGrantBattleRewardCommandHandler";

    void Execute(const CheatGrantBattleRewardCommand& command) override {
        Player().ProgressManager.GrantBattleReward(command.Level, Analytics());
    }
};

// Handles CheatLevelUpCommand; the link is made by the template argument, not by the handler's
// name.
struct CheatSetNextLevelCommandHandler final : KvtCommandHandler<CheatLevelUpCommand, KvtHandlerWithAnalytics> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatSetNextLevelCommandHandler";

    void Execute(const CheatLevelUpCommand&) override {
        // Looks the level up by its number, not by its position in the list. A player at level 4
        // needs the blueprint numbered 5; when there is none, FindBy gives null and the command
        // ends without a change or an error.
        if (const auto* next = FindBy(Catalog().LevelBlueprints, Profile().Level() + 1, &LevelBlueprint::LevelNumber)) {
            Reach(*next, Player(), Analytics());
        }
    }
};

struct CheatSetMaxLevelCommandHandler final : KvtCommandHandler<CheatSetMaxLevelCommand, KvtHandlerWithAnalytics> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatSetMaxLevelCommandHandler";

    void Execute(const CheatSetMaxLevelCommand&) override {
        // Must come before back(), which has undefined behavior on an empty container.
        Ensure::That(!Catalog().LevelBlueprints.empty(), "The catalog has no levels.");
        // Takes the last entry as the highest level, so this relies on the catalog listing its
        // levels in ascending order.
        Reach(Catalog().LevelBlueprints.back(), Player(), Analytics());
    }
};

struct CheatMaxUpgradeAllRobotsCommandHandler final : KvtCommandHandler<CheatMaxUpgradeAllRobotsCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatMaxUpgradeAllRobotsCommandHandler";

    void Execute(const CheatMaxUpgradeAllRobotsCommand&) override {
        for (const auto& robot : Inventory().FindAllRobots()) {
            // The target is the player's level, so a robot above it is brought down as well. The
            // robots' own levels are not compared here.
            Player().UpgradeManager.CheatUpgradeRobot(robot, Profile().Level());
        }
    }
};

struct CheatUpgradeRobotCommandHandler final : KvtCommandHandler<CheatMaxUpgradeRobotCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatUpgradeRobotCommandHandler";

    void Execute(const CheatMaxUpgradeRobotCommand& command) override {
        Player().UpgradeManager.CheatUpgradeRobot(Inventory().FindRobotByBlueprintId(command.Id), Profile().Level());
    }
};

struct CheatUpgradeRobotNextLevelCommandHandler final
    : KvtCommandHandler<CheatUpgradeRobotNextLevelCommand, KvtHandlerWithAnalytics> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatUpgradeRobotNextLevelCommandHandler";

    void Execute(const CheatUpgradeRobotNextLevelCommand& command) override {
        const auto robot = Inventory().FindRobotByBlueprintId(command.RobotId);
        // Must come before robot->Level() below, because a robot that was not found has no level
        // to read.
        Ensure::That(robot.IsExists(), "The player has no robot '" + command.RobotId + "'.");
        // Counts from the robot's own level and ignores the player's: a robot at level 7 goes to 8
        // even when the player is at level 5.
        Player().UpgradeManager.CheatUpgradeRobot(robot, robot->Level() + 1);
    }
};

struct CheatUnlockRobotCommandHandler final : KvtCommandHandler<CheatUnlockRobotCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatUnlockRobotCommandHandler";

    void Execute(const CheatUnlockRobotCommand& command) override {
        // Shares its refusals of empty ids and duplicates with the player's unlock command. Just
        // the grant differs: GrantRobot takes the blueprint id alone, with no shards involved. The
        // lambda runs before UnlockRobot returns, so capturing by reference is enough.
        UnlockRobot(Inventory(), command.Id, "[Robot] ",
                    [&](const ItemBlueprintId& id) { return Inventory().GrantRobot(id); });
    }
};

struct CheatUnlockAllRobotsCommandHandler final : KvtCommandHandler<CheatUnlockAllRobotsCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatUnlockAllRobotsCommandHandler";

    void Execute(const CheatUnlockAllRobotsCommand&) override {
        for (const auto& robot : Catalog().RobotBlueprints) {
            // The result of GrantRobot is not looked at, so an empty one does not stop the loop
            // from going on to the next blueprint.
            Inventory().GrantRobot(robot.Id);
        }
    }
};

struct CheatResetAllBattleDataCommandHandler final
    : KvtCommandHandler<CheatResetAllBattleDataCommand, KvtHandlerWithAnalytics> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Cheats.CheatResetAllBattleDataCommandHandler";

    void Execute(const CheatResetAllBattleDataCommand&) override {
        // Definitions and progress are separate parts of the battle data, so each needs its own
        // reset.
        Player().BattleManager.ResetBattleDefinitions();
        Player().BattleManager.ResetBattleProgress();
    }
};

}  // namespace

// A handler takes effect only once it is listed here. Since the types above cannot be named from
// another file, a new developer handler must be added to this chain.
void Meta::RegisterDeveloperHandlers(HandlersConfig& config) {
    config.RegisterCommandHandler<OpenLootBoxCommandHandler>()
        .RegisterCommandHandler<CheatAddAllModulesCommandHandler>()
        .RegisterCommandHandler<CheatAddAllShardsCommandHandler>()
        .RegisterCommandHandler<CheatAddCurrencyCommandHandler>()
        .RegisterCommandHandler<CheatAddExperienceCommandHandler>()
        .RegisterCommandHandler<CheatAddModuleCommandHandler>()
        .RegisterCommandHandler<CheatGrantBattleRewardCommandHandler>()
        .RegisterCommandHandler<CheatSetNextLevelCommandHandler>()
        .RegisterCommandHandler<CheatSetMaxLevelCommandHandler>()
        .RegisterCommandHandler<CheatMaxUpgradeAllRobotsCommandHandler>()
        .RegisterCommandHandler<CheatUpgradeRobotCommandHandler>()
        .RegisterCommandHandler<CheatUpgradeRobotNextLevelCommandHandler>()
        .RegisterCommandHandler<CheatUnlockRobotCommandHandler>()
        .RegisterCommandHandler<CheatUnlockAllRobotsCommandHandler>()
        .RegisterCommandHandler<CheatResetAllBattleDataCommandHandler>();
}

}  // namespace Korvath::GameModel
