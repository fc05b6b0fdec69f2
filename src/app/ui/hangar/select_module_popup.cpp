/*
 * Opens a picker for one module slot, lists what the hangar offers for it, and installs the module
 * that is tapped. Open packs the robot's level, its item id and the slot index into the popup's
 * parameters, and the later steps read them back through Parameter. Showing the popup fills the
 * list; a tap starts the install command, and the end of that command closes the popup.
 */
#include "app/ui/hangar/select_module_popup.h"

#include "app/hangar/hangar_services.h"
#include "app/ui/base/item_list.h"
#include "app/ui/hangar/hangar_utils.h"
#include "engine/scene/field.h"
#include "platform/text.h"

namespace Korvath::App {

using namespace Bindings;

void SelectModulePopup::Open(const IKernel& kernel, const HangarRobotModel& robot, int slotIndex) {
    kernel.Locate<IPopupService>().Show(
        {PopupDefinition::SelectModule,
         {{RobotLevelParamName, robot.Level()}, {SlotIndexParamName, slotIndex}, {RobotIdParamName, robot.ItemId()}}});
}

void SelectModulePopup::Read(Engine::Field& data) {
    AbstractPopup::Read(data);
    data.Require("hintContent", _hintContent);
}

void SelectModulePopup::OnShown() {
    On(Properties::OnCloseProperty, [this] { Close(); });
    FillList();
}

void SelectModulePopup::FillList() {
    const auto offer = Kernel().Locate<HangarViewDataService>().GetAvailableModules(Parameter(RobotIdParamName),
                                                                                    Parameter(SlotIndexParamName));
    ItemList(Model(), Properties::ModulesProperty, Lifetime())
        .Show(offer.Modules, [&](const auto& entry, IViewModel& item) {
            const auto& [blueprintId, module] = entry;
            // A module is selected when its item id, not its blueprint, equals the fitted one. The
            // amount is looked up by blueprint, so AmountMap needs an entry for each module
            // offered.
            FillModuleListElement(item, blueprintId, *module, module->Id().Value() == offer.SelectedModuleId,
                                  offer.AmountMap.At(blueprintId));
        });
}

void SelectModulePopup::FillModuleListElement(IViewModel& item, const std::string& blueprintId,
                                              const HangarModuleModel& module, bool selected, int amount) {
    const int itemId = module.Id().Value();
    // Described at the level of the robot that the popup was opened for.
    const auto description = HangarUtils::DescribeAbility(Kernel(), module.AbilityId(), Parameter(RobotLevelParamName));
    GetString(item, Properties::ModuleIdProperty)->SetValue(Text::ToLower(blueprintId));
    GetString(item, Properties::ModuleAbilityIdProperty)->SetValue(Text::ToLower(module.AbilityId()));
    GetInteger(item, Properties::ModuleAmountProperty)->SetValue(amount);
    GetBoolean(item, Properties::ModuleIsSelectedProperty)->SetValue(selected);
    GetString(item, Properties::ModuleAbilityDescProperty)->SetValue(description);
    // The item id is copied, as the module is only borrowed while the list is filled.
    Lifetime().Retain(GetEvent(item, Properties::ModuleOnClickProperty), [this, itemId] { OnModuleClick(itemId); });
    Lifetime().Retain(GetEvent(item, Properties::ModuleOnInfoClickProperty),
                      [this, description] { ShowHint(description); });
}

void SelectModulePopup::ShowHint(const std::string& text) {
    _hintContent->Show(Kernel(), text, HintPosition::Left);
}

// The first tap sets the flag and nothing lowers it again, since the popup closes when the command
// ends.
void SelectModulePopup::OnModuleClick(int moduleItemId) {
    // The second tap of a double click would be refused, and show an error for a module that was fitted.
    if (std::exchange(_isInstalling, true)) {
        return;
    }
    auto& modules = Kernel().Locate<ModuleService>();
    // The callback holds a reference that it can test, because the popup may already be gone when
    // the command ends.
    HangarUtils::RunCommand(
        Kernel(), modules.InstallModule(Parameter(RobotIdParamName), moduleItemId, Parameter(SlotIndexParamName)),
        [popup = Engine::Ref(this)] {
            if (popup) {
                popup->Close();
            }
        });
}

int SelectModulePopup::Parameter(const char* name) const {
    const auto* value = Parameters().TryGet<int>(name);
    return value ? *value : 0;
}

}  // namespace Korvath::App
