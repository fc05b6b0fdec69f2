#pragma once

#include "app/kernel/storey.h"
#include "app/meta/reactive_models.h"
#include "battle/definitions/robot_definition.h"

namespace Korvath::App {

/// An owned module. It follows the player and the catalog.
class HangarModuleModel {
public:
    HangarModuleModel(const GameModel::HangarModule& item, const GameModel::ModuleBlueprint* blueprint)
        : _id(item.Id()), _blueprintId(item.ModuleBlueprintId()) {
        RefreshBlueprint(blueprint);
    }

    /// Whether a robot's slot holds it.
    bool IsInstalled = false;

    [[nodiscard]] Backend::ItemId Id() const { return _id; }
    [[nodiscard]] const std::string& BlueprintId() const { return _blueprintId; }
    /// Empty when the catalog lacks its blueprint.
    [[nodiscard]] const std::string& AbilityId() const { return _abilityId; }

    void Refresh() { IsInstalled = false; }
    void RefreshBlueprint(const GameModel::ModuleBlueprint* blueprint) {
        _abilityId = blueprint ? blueprint->AbilityId : "";
    }

private:
    Backend::ItemId _id;
    std::string _blueprintId;
    std::string _abilityId;
};

/// An owned robot. It follows the player, and keeps the definition that it was made with.
class HangarRobotModel {
public:
    HangarRobotModel(GameModel::HangarRobot robot, Battle::RobotDefinition definition)
        : _robot(std::move(robot)), _definition(std::move(definition)) {}

    [[nodiscard]] const GameModel::HangarRobot& HangarRobot() const { return _robot; }
    [[nodiscard]] const Battle::RobotDefinition& Definition() const { return _definition; }
    /// One for each slot; empty for an empty slot.
    [[nodiscard]] const std::vector<std::string>& ModuleAbilities() const { return _moduleAbilities; }

    [[nodiscard]] int ItemId() const { return _robot.Id().Value(); }
    [[nodiscard]] const std::string& BlueprintId() const { return _robot.RobotBlueprintId(); }
    [[nodiscard]] int Level() const { return _robot.Level(); }
    /// Module item ids; anything below 1 is an empty slot.
    [[nodiscard]] std::vector<int> ModuleSlots() const { return _robot.ModuleSlots(); }
    [[nodiscard]] int GetPower() const { return _definition.GetPower(Level()); }

    void Refresh(GameModel::HangarRobot robot) { _robot = std::move(robot); }
    void RefreshModuleAbilities(std::vector<std::string> abilities) { _moduleAbilities = std::move(abilities); }

private:
    GameModel::HangarRobot _robot;
    Battle::RobotDefinition _definition;
    std::vector<std::string> _moduleAbilities;
};

using HangarRobotPtr = std::shared_ptr<HangarRobotModel>;
using HangarModulePtr = std::shared_ptr<HangarModuleModel>;

/// The player's robots and modules, refreshed and signalled after every change of the player. No model is ever removed.
class HangarStorage final : public Storey, public Bindings::ReactiveModel {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.HangarStorage";

    /// By blueprint id; the most powerful first, then by level, then by id.
    [[nodiscard]] const OrderedMap<std::string, HangarRobotPtr>& Robots() const { return _robots; }
    /// By item id.
    [[nodiscard]] const OrderedMap<int, HangarModulePtr>& Modules() const { return _modules; }

    // Null when there is none.
    [[nodiscard]] HangarRobotPtr FindRobot(const std::string& blueprintId) const;
    [[nodiscard]] HangarRobotPtr GetRobotByItemId(int itemId) const;

private:
    void OnMount() override;
    void OnPlayerUpdated(const ReactivePlayer& player);
    void RefreshModulesBlueprints();
    void FillModules(const ReactivePlayer& player);
    void FillRobots(const ReactivePlayer& player);
    void FitModules(HangarRobotModel& robot);
    void SortRobots();

    const ReactiveCatalog* _catalog = nullptr;
    OrderedMap<std::string, HangarRobotPtr> _robots;
    OrderedMap<int, HangarModulePtr> _modules;
};

}  // namespace Korvath::App
