#include <fmt/core.h>

#include "game_model/commands/commands.h"
#include "game_model/handlers/kvt_handler.h"
#include "game_model/handlers/meta.h"

namespace Korvath::GameModel {

using namespace Backend;

namespace {

struct InstallModuleCommandHandler final : KvtCommandHandler<InstallModuleCommand, KvtHandlerWithAnalytics> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Content.InstallModuleCommandHandler";

    void Execute(const InstallModuleCommand& command) override {
        const int robotId = command.RobotItemId;
        const auto robot = Inventory().FindRobotByItemId(ItemId::ValueOf(robotId));
        Require(robot.IsExists(), "robot with itemId = {} wasn't found", robotId);
        Require(command.SlotIndex < std::ssize(robot->ModuleSlots()),
                "robot with itemId = {} doesn't have slot index = {}", robotId, command.SlotIndex);
        const int moduleId = command.ModuleItemId;
        if (moduleId <= 0) {
            robot->SetModuleInSlot(HangarRobot::EmptySlot, command.SlotIndex);
            return;
        }
        const auto module = Inventory().FindModuleByItemId(ItemId(moduleId));
        Require(module.IsExists(), "module with itemId = {} wasn't found", moduleId);
        Require(KvtInventoryExtensions::IsModuleUniqueForRobot(Inventory(), *robot, module->ModuleBlueprintId()),
                "module type isn't unique for robot {}", robotId);
        Require(KvtInventoryExtensions::IsModuleAvailable(Inventory(), module->Id()),
                "module with itemId = {} isn't available for installation", moduleId);
        Require(KvtCatalogExtensions::IsModuleTypeSuitable(Catalog(), robot->RobotBlueprintId(),
                                                           module->ModuleBlueprintId()),
                "module with itemId = {} can't be installed into robot {}: wrong type", moduleId,
                robot->Id().ToString());
        robot->SetModuleInSlot(moduleId, command.SlotIndex);
    }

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
        UnlockRobot(Inventory(), command.Id, "[UnlockRobotCommand] ",
                    [&](const ItemBlueprintId& id) { return Inventory().GrantRobotForShards(id, Catalog()); });
    }
};

struct UpgradeRobotCommandHandler final : KvtCommandHandler<UpgradeRobotCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Content.UpgradeRobotCommandHandler";

    void Execute(const UpgradeRobotCommand& command) override {
        Player().UpgradeManager.UpgradeRobot(ItemId::ValueOf(command.ItemId));
    }
};

struct ChangeNameCommandHandler final : KvtCommandHandler<ChangeNameCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.ChangeNameCommandHandler";

    void Execute(const ChangeNameCommand& command) override { Profile().SetName(command.NewName); }
};

struct MarkLevelUpAsReadCommandHandler final : KvtCommandHandler<MarkLevelUpAsReadCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.MarkLevelUpAsReadCommandHandler";

    void Execute(const MarkLevelUpAsReadCommand&) override {
        Profile().SetLevelUp(KvtProfile::NoLevelUp);
        Inventory().GetLevelUpReward().Just(&LootBoxRewardItem::Clear);
    }
};

struct UpdateBattleDefinitionHandler final : KvtCommandHandler<UpdateBattleDefinitionCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Battle.UpdateBattleDefinitionHandler";

    void Execute(const UpdateBattleDefinitionCommand& command) override {
        Player().BattleManager.UpdateBattleDefinition(*Ensure::NotNull(command.BattleDefinition, "BattleDefinition"));
    }
};

struct UpdateBattleFormationHandler final : KvtCommandHandler<UpdateBattleFormationCommand> {
    static constexpr std::string_view TypeName = "Korvath.Commands.Battle.UpdateBattleFormationHandler";

    void Execute(const UpdateBattleFormationCommand& command) override {
        Player().BattleManager.UpdateBattleFormation(static_cast<GameMode>(command.GameMode),
                                                     command.Robots.Required("Robots"),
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
