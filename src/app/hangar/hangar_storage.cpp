/*
 * Keeps one shared model for each owned robot and module, and updates it in place so that holders
 * of the pointer see the new state. A player change passes through the modules, then the robots
 * and their slots, then the sorting, and listeners are signalled last, when all of it agrees. A
 * catalog change looks up the modules' blueprints again.
 */
#include "app/hangar/hangar_storage.h"

#include "app/match/battle_catalog.h"

namespace Korvath::App {

HangarRobotPtr HangarStorage::FindRobot(const std::string& blueprintId) const {
    const auto* robot = _robots.Find(blueprintId);
    return robot ? *robot : nullptr;
}

HangarRobotPtr HangarStorage::GetRobotByItemId(int itemId) const {
    // The map is keyed by blueprint id, so an item id takes a scan of every robot.
    const auto found = std::ranges::find(_robots, itemId, [](const auto& entry) { return entry.second->ItemId(); });
    return found == _robots.end() ? nullptr : found->second;
}

void HangarStorage::OnMount() {
    Lifetime().Retain(Kernel().Subscribe<ReactivePlayer>([this](ReactivePlayer& player) { OnPlayerUpdated(player); }));
    Lifetime().Retain(Kernel().Subscribe<ReactiveCatalog>([this] { RefreshModulesBlueprints(); }));
    // Set before the first fill, which reads the catalog for each new module.
    _catalog = Kernel().RequireProperty<ReactiveCatalog>();
    OnPlayerUpdated(*Kernel().RequireProperty<ReactivePlayer>());
}

void HangarStorage::OnPlayerUpdated(const ReactivePlayer& player) {
    // Modules go first: this clears their installed flags and adds the new ones, and FillRobots
    // then looks them up by slot and sets the flags again.
    FillModules(player);
    FillRobots(player);
    SortRobots();
    Signal();
}

void HangarStorage::RefreshModulesBlueprints() {
    for (const auto& [itemId, module] : _modules) {
        module->RefreshBlueprint(_catalog->FindModuleBlueprint(module->BlueprintId()));
    }
}

void HangarStorage::FillModules(const ReactivePlayer& player) {
    for (const auto& item : player.Inventory().FindAllModules()) {
        if (const auto* known = _modules.Find(item.Id().Value())) {
            (*known)->Refresh();
        } else {
            _modules.Add(item.Id().Value(), std::make_shared<HangarModuleModel>(
                                                item, _catalog->FindModuleBlueprint(item.ModuleBlueprintId())));
        }
    }
}

void HangarStorage::FillRobots(const ReactivePlayer& player) {
    for (const auto& item : player.Inventory().FindAllRobots()) {
        const auto& id = item.RobotBlueprintId();
        if (id.empty()) {
            continue;
        }
        auto robot = FindRobot(id);
        if (robot) {
            robot->Refresh(item);
        } else {
            robot = std::make_shared<HangarRobotModel>(item,
                                                       Kernel().Locate<IBattleCatalogService>().GetRobotDefinition(id));
            _robots.Add(id, robot);
        }
        FitModules(*robot);
    }
}

void HangarStorage::FitModules(HangarRobotModel& robot) {
    std::vector<std::string> abilities;
    for (const int itemId : robot.ModuleSlots()) {
        // Each slot adds one entry, so abilities and slots share their indexes. Slots 12, 0, 7
        // with no module 7 in storage give the ability of 12 and two empty texts.
        const auto* module = itemId > 0 ? _modules.Find(itemId) : nullptr;
        abilities.push_back(module ? (*module)->AbilityId() : "");
        if (module) {
            (*module)->IsInstalled = true;
        }
    }
    robot.RefreshModuleAbilities(std::move(abilities));
}

void HangarStorage::SortRobots() {
    // Power is a formula, so each robot's is worked out once.
    std::vector<std::tuple<std::int64_t, std::int64_t, std::string, HangarRobotPtr>> ranked;
    for (const auto& [id, robot] : _robots) {
        // Negated so that an ascending sort puts the highest first: powers 300 and 500 become
        // -500, -300. Widening comes before the minus, so no int can overflow. Ids are unique
        // keys, so a comparison never gets as far as the pointers.
        ranked.emplace_back(-std::int64_t{robot->GetPower()}, -std::int64_t{robot->Level()}, id, robot);
    }
    std::ranges::sort(ranked);
    // The ranked list shares ownership of the models, so clearing the map destroys none of them.
    _robots.Clear();
    for (const auto& [power, level, id, robot] : ranked) {
        _robots.Add(id, robot);
    }
}

}  // namespace Korvath::App
