/*
 * Executes the commands that the game itself sends: fitting modules, unlocking and upgrading
 * robots, naming the player, and keeping battle data. A handler checks what the command claims,
 * then passes the change to the inventory, the profile or a manager. Refusals are exceptions
 * thrown before the handler makes its change. The handlers are private to this file and become
 * reachable through RegisterPlayerHandlers.
 */
#include <fmt/core.h>

#include "game_model/commands/commands.h"
#include "game_model/handlers/kvt_handler.h"
#include "game_model/handlers/meta.h"
#include "platform/text.h"

namespace Korvath::GameModel {

using namespace Backend;

namespace {

/// A player keeps one battle definition and one formation a mode, so a mode that does not exist would add one more.
GameMode PlayableMode(int mode) {
    const auto playable = static_cast<GameMode>(mode);
    // The cast does not check that the number names a mode, so the result is compared with the
    // modes that can be played. A new mode has to be added here, or the battle definition and
    // formation commands will refuse it.
    if (playable != GameMode::Skirmish && playable != GameMode::Gauntlet) {
        throw ArgumentException("Unknown game mode: " + std::to_string(mode));
    }
    return playable;
}

struct InstallModuleCommandHandler final : KvtCommandHandler<InstallModuleCommand, KvtHandlerWithAnalytics> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Content.InstallModuleCommandHandler";

    void Execute(const InstallModuleCommand& command) override {
        const int robotId = command.RobotItemId;
        const auto robot = Inventory().FindRobotByItemId(ItemId::ValueOf(robotId));
        // Require throws when the condition is false, so the lines after it may use robot. The
        // order of the checks matters for that reason.
        Require(robot.IsExists(), "robot with itemId = {} wasn't found", robotId);
        Require(command.SlotIndex < std::ssize(robot->ModuleSlots()),
                "robot with itemId = {} doesn't have slot index = {}", robotId, command.SlotIndex);
        const int moduleId = command.ModuleItemId;
        // A module id of zero or less means that the slot is to be emptied. It is stored as
        // EmptySlot whatever the number was, so -5 and 0 have the same effect. This returns before
        // the module checks because there is no module to look up.
        if (moduleId <= 0) {
            robot->SetModuleInSlot(HangarRobot::EmptySlot, command.SlotIndex);
            return;
        }
        const auto module = Inventory().FindModuleByItemId(ItemId(moduleId));
        Require(module.IsExists(), "module with itemId = {} wasn't found", moduleId);
        // This and the next two checks run in turn, and the first that fails decides the message.
        Require(KvtInventoryExtensions::IsModuleUniqueForRobot(Inventory(), *robot, module->ModuleBlueprintId()),
                "module type isn't unique for robot {}", robotId);
        Require(KvtInventoryExtensions::IsModuleAvailable(Inventory(), module->Id()),
                "module with itemId = {} isn't available for installation", moduleId);
        Require(KvtCatalogExtensions::IsModuleTypeSuitable(Catalog(), robot->RobotBlueprintId(),
                                                           module->ModuleBlueprintId()),
                "module with itemId = {} can't be installed into robot {}: wrong type", moduleId,
                robot->Id().ToString());
        // Reached only after every check has passed, so a refused command leaves the robot as it
        // was.
        robot->SetModuleInSlot(moduleId, command.SlotIndex);
    }

    // Formats the refusal only when the condition fails, but its arguments are evaluated on each
    // call. An argument that uses robot or module must therefore come after the check that it
    // exists.
    template <typename... Args>
    static void Require(bool condition, fmt::format_string<const Args&...> refusal, const Args&... args) {
        if (!condition) {
            throw OrvaneException("[InstallModuleCommand] " + fmt::format(refusal, args...));
        }
    }
};

struct UnlockRobotCommandHandler final : KvtCommandHandler<UnlockRobotCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Content.UnlockRobotCommandHandler";

    void Execute(const UnlockRobotCommand& command) override {
        // UnlockRobot makes the checks and this lambda does the grant. The catalog is passed along
        // because the unlock is for shards. An empty result is turned into an exception.
        UnlockRobot(Inventory(), command.Id, "[UnlockRobotCommand] ",
                    [&](const ItemBlueprintId& id) { return Inventory().GrantRobotForShards(id, Catalog()); });
    }
};

struct UpgradeRobotCommandHandler final : KvtCommandHandler<UpgradeRobotCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Content.UpgradeRobotCommandHandler";

    void Execute(const UpgradeRobotCommand& command) override {
        // Names the robot by its item id, while the upgrade cheats use a blueprint id. No target
        // level is passed, so the manager settles it.
        Player().UpgradeManager.UpgradeRobot(ItemId::ValueOf(command.ItemId));
    }
};

struct ChangeNameCommandHandler final : KvtCommandHandler<ChangeNameCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.ChangeNameCommandHandler";
    /// The catalog sets no length, and a name is shown in one line beside a robot.
    static constexpr int MaxNameLength = 32;

    void Execute(const ChangeNameCommand& command) override {
        // Counts code points, not bytes: 32 Cyrillic letters take 64 bytes in UTF-8 and still
        // pass, while 33 letters of any script are refused.
        if (Text::CountCodePoints(command.NewName) > MaxNameLength) {
            throw ArgumentException(fmt::format("A name has at most {} characters.", MaxNameLength), "NewName");
        }
        // Profile() returns a const view, yet the setter changes the live player, since the view
        // is a handle and not a copy.
        Profile().SetName(command.NewName);
    }
};

struct MarkLevelUpAsReadCommandHandler final : KvtCommandHandler<MarkLevelUpAsReadCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.MarkLevelUpAsReadCommandHandler";

    void Execute(const MarkLevelUpAsReadCommand&) override {
        // Resets the level-up mark, and the next line clears the reward that goes with it if there
        // is one.
        Profile().SetLevelUp(KvtProfile::NoLevelUp);
        Inventory().GetLevelUpReward().Just(&LootBoxRewardItem::Clear);
    }
};

struct UpdateBattleDefinitionHandler final : KvtCommandHandler<UpdateBattleDefinitionCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Battle.UpdateBattleDefinitionHandler";

    void Execute(const UpdateBattleDefinitionCommand& command) override {
        // The definition is checked before it is dereferenced.
        const auto& definition = *Ensure::NotNull(command.BattleDefinition, "BattleDefinition");
        // Called for its exception alone; the returned mode is not needed, because the definition
        // already holds it.
        PlayableMode(definition.GameMode);
        Player().BattleManager.UpdateBattleDefinition(definition);
    }
};

struct UpdateBattleFormationHandler final : KvtCommandHandler<UpdateBattleFormationCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Battle.UpdateBattleFormationHandler";

    void Execute(const UpdateBattleFormationCommand& command) override {
        // All arguments are evaluated before the manager is called, so a bad mode or a missing
        // list changes nothing. C++ leaves their order open, so with several faults in one
        // command, which one is reported is not fixed.
        Player().BattleManager.UpdateBattleFormation(PlayableMode(command.GameMode), command.Robots.Required("Robots"),
                                                     command.SpawnPointIndexes.Required("SpawnPointIndexes"));
    }
};

struct UpdateBattleProgressHandler final : KvtCommandHandler<UpdateBattleProgressCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Battle.UpdateBattleProgressHandler";

    void Execute(const UpdateBattleProgressCommand& command) override {
        Player().BattleManager.UpdateBattleProgress(command.GameId.Required("GameId"), command.GameMode,
                                                    command.Progress);
    }
};

}  // namespace

// A new player command needs its handler added to this chain, as nothing outside this file can
// name the handler types.
void Meta::RegisterPlayerHandlers(HandlersConfig& config) {
    config.RegisterCommandHandler<InstallModuleCommandHandler>()
        .RegisterCommandHandler<UnlockRobotCommandHandler>()
        .RegisterCommandHandler<UpgradeRobotCommandHandler>()
        .RegisterCommandHandler<ChangeNameCommandHandler>()
        .RegisterCommandHandler<MarkLevelUpAsReadCommandHandler>()
        .RegisterCommandHandler<UpdateBattleDefinitionHandler>()
        .RegisterCommandHandler<UpdateBattleFormationHandler>()
        .RegisterCommandHandler<UpdateBattleProgressHandler>();
}

}  // namespace Korvath::GameModel
