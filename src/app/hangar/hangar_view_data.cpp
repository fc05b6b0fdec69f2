/*
 * Builds the hangar's list of robots and the choice of modules for a slot. Owned robots come
 * first, in storage order, followed by the catalog's other robots, which have no model but carry
 * an unlock level. The list is a cache: it is built when asked for while empty, and a storage
 * signal only renews the slots of owned entries already in it. Order and membership change only
 * when a caller asks for the list to be cleared.
 */
#include "app/hangar/hangar_view_data.h"

#include "app/hangar/hangar_services.h"
#include "app/match/battle_catalog.h"

namespace Korvath::App {

const HangarRobotViewDataModel& HangarViewDataService::SelectedHangarRobot() {
    // Fetched before the index is checked, because building the list can move SelectedRobotIndex.
    // Passing false also keeps this from calling itself through the clearing branch.
    const auto& robots = GetRobotsForHangar(false);
    if (SelectedRobotIndex < 0 || SelectedRobotIndex >= std::ssize(robots)) {
        throw ArgumentOutOfRangeException("No robot of the hangar has that index.", "index");
    }
    return robots[SelectedRobotIndex];
}

const std::vector<HangarRobotViewDataModel>& HangarViewDataService::GetRobotsForHangar(bool needToClear) {
    if (needToClear) {
        // Positions can shift in a rebuild, so the selection is carried over by id, which Build
        // turns back into an index for an owned robot. An index out of range throws here, before
        // the list is cleared.
        _selectedRobotId = SelectedHangarRobot().RobotDefinition.id;
        _robots.clear();
    }
    if (_robots.empty()) {
        Build();
    }
    return _robots;
}

HangarRobotViewDataModel HangarViewDataService::GetHangarRobotViewDataById(const std::string& robotBlueprintId) const {
    return ViewDataOf(Kernel(), robotBlueprintId);
}

HangarRobotViewDataModel HangarViewDataService::ViewDataOf(const IKernel& kernel, const std::string& robotBlueprintId) {
    const auto robot = kernel.Locate<HangarStorage>().FindRobot(robotBlueprintId);
    // The model is null for a robot that is not owned; SlotsOf accepts that and reports every slot
    // as closed.
    return {robot, kernel.Locate<IBattleCatalogService>().GetRobotDefinition(robotBlueprintId),
            SlotsOf(kernel, robot.get())};
}

AvailableModulesViewData HangarViewDataService::GetAvailableModules(int robotItemId, int slotIndex) const {
    AvailableModulesViewData offer;
    const auto robot = _storage->GetRobotByItemId(robotItemId);
    if (!robot) {
        return offer;
    }
    auto itemIds = Kernel().Locate<ModuleService>().GetAvailableModulesIds(*robot);
    if (const auto slots = robot->ModuleSlots();
        slotIndex >= 0 && slotIndex < std::ssize(slots) && slots[slotIndex] > 0) {
        offer.SelectedModuleId = slots[slotIndex];
        // The module in the slot is not free, so the available ids leave it out. It goes to the
        // front so that it is the one kept for its blueprint below.
        itemIds.insert(itemIds.begin(), offer.SelectedModuleId);
    }
    for (const int itemId : itemIds) {
        const auto& module = _storage->Modules().At(itemId);
        // Modules are grouped by blueprint: items 5, 8 and 9 with blueprints x, x and y count 2
        // for x and 1 for y, and item 5 stands for x.
        offer.IncrementAmount(module->BlueprintId());
        offer.Modules.TryAdd(module->BlueprintId(), module);
    }
    return offer;
}

void HangarViewDataService::OnMount() {
    _storage = &Kernel().Locate<HangarStorage>();
    _catalog = Kernel().RequireProperty<ReactiveCatalog>();
    Lifetime().Retain(*_storage, [this] { Refresh(); });
}

void HangarViewDataService::Build() {
    std::vector<HangarRobotViewDataModel> robots;
    for (const auto& [id, robot] : _storage->Robots()) {
        if (robot->Definition().id == _selectedRobotId) {
            // The size before the push is the position this robot is about to take.
            SelectedRobotIndex = static_cast<int>(robots.size());
        }
        robots.push_back({robot, robot->Definition(), SlotsOf(Kernel(), robot.get())});
    }
    for (const auto& blueprint : _catalog->Catalog().RobotBlueprints) {
        if (const auto& id = blueprint.Id.Value(); !_storage->Robots().Contains(id)) {
            robots.emplace_back(GetHangarRobotViewDataById(id)).UnlockLevel = blueprint.UnlockLevel;
        }
    }
    // Filled aside and moved in at the end, so an exception on the way leaves no partial list to
    // be taken for a complete one.
    _robots = std::move(robots);
}

void HangarViewDataService::Refresh() {
    for (auto& entry : _robots) {
        if (entry.RobotModel) {
            entry.ModuleSlots = SlotsOf(Kernel(), entry.RobotModel.get());
        }
    }
}

std::vector<HangarRobotViewDataModel::ModuleSlotViewData> HangarViewDataService::SlotsOf(
    const IKernel& kernel, const HangarRobotModel* robot) {
    const auto& settings = kernel.RequireProperty<ReactiveCatalog>()->Catalog().Settings;
    const auto unlockLevels = settings.RobotsModuleSlotUnlockLevels().value_or(std::vector<int>());
    std::vector<HangarRobotViewDataModel::ModuleSlotViewData> slots;
    for (int index = 0; index < settings.RobotsModuleSlotAmount(); ++index) {
        // The settings fix the number of slots, and the robot's abilities decide how many are
        // open. With 4 slots, unlock levels 1, 5, 9 and a robot with 2 abilities, slots 0 and 1
        // are open, slot 2 is closed with level 9, and slot 3 is closed with level 0.
        const bool isOpen = robot && index < std::ssize(robot->ModuleAbilities());
        slots.push_back({isOpen ? robot->ModuleAbilities()[index] : "", !isOpen,
                         index < std::ssize(unlockLevels) ? unlockLevels[index] : 0});
    }
    return slots;
}

}  // namespace Korvath::App
