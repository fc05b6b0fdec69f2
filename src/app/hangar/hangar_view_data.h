#pragma once

#include "app/hangar/hangar_storage.h"

namespace Korvath::App {

/// One robot type in the hangar's list.
struct HangarRobotViewDataModel {
    struct ModuleSlotViewData {
        /// Empty for an empty or locked slot.
        std::string AbilityId;
        bool IsLocked = false;
        /// 0 when the settings give none.
        int LockLevel = 0;

        bool operator==(const ModuleSlotViewData&) const = default;
    };

    /// Null when the player does not own it.
    HangarRobotPtr RobotModel;
    Battle::RobotDefinition RobotDefinition;
    std::vector<ModuleSlotViewData> ModuleSlots;
    /// The player level that brings it; -1 when it is owned.
    int UnlockLevel = -1;
};

/// The modules on offer for one slot, by blueprint id.
struct AvailableModulesViewData {
    /// The installed one, else the first of its blueprint.
    OrderedMap<std::string, HangarModulePtr> Modules;
    OrderedMap<std::string, int> AmountMap;
    /// The item in the slot, or -1.
    int SelectedModuleId = -1;

    void IncrementAmount(const std::string& blueprintId) { ++AmountMap[blueprintId]; }
};

/// The list and the selection that the hangar's screens share: owned robots first, then the rest of the catalog.
/// Between rebuilds the list keeps its order, and only the slots of owned robots follow the player.
class HangarViewDataService final : public Storey {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.HangarViewDataService";

    int SelectedRobotIndex = 0;

    /// Throws `ArgumentOutOfRangeException` for an index outside the list.
    [[nodiscard]] const HangarRobotViewDataModel& SelectedHangarRobot();
    /// A rebuild keeps an owned robot selected.
    const std::vector<HangarRobotViewDataModel>& GetRobotsForHangar(bool needToClear);
    [[nodiscard]] HangarRobotViewDataModel GetHangarRobotViewDataById(const std::string& robotBlueprintId) const;
    /// The same without this service, which a battle does not have.
    [[nodiscard]] static HangarRobotViewDataModel ViewDataOf(const IKernel& kernel,
                                                             const std::string& robotBlueprintId);
    [[nodiscard]] AvailableModulesViewData GetAvailableModules(int robotItemId, int slotIndex) const;

private:
    void OnMount() override;
    void Build();
    void Refresh();
    [[nodiscard]] static std::vector<HangarRobotViewDataModel::ModuleSlotViewData> SlotsOf(
        const IKernel& kernel, const HangarRobotModel* robot);

    HangarStorage* _storage = nullptr;
    const ReactiveCatalog* _catalog = nullptr;
    std::string _selectedRobotId;
    std::vector<HangarRobotViewDataModel> _robots;
};

}  // namespace Korvath::App
