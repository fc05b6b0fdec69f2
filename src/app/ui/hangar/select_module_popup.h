/*
 * Declares the popup's parameters, its bindings and the steps from opening to installing. Callers
 * use Open and do not fill in parameters by hand; Read takes the hint content from the popup's
 * data, and OnShown builds the list.
 */
#pragma once

#include "app/hangar/hangar_storage.h"
#include "app/ui/base/hints.h"
#include "app/ui/base/popups.h"

namespace Korvath::App {

/// Offers the modules that fit one slot. It closes after an attempt to fit one, whatever the server says.
class SelectModulePopup final : public AbstractPopup {
public:
    // Integers; 0 when absent.
    static constexpr const char* RobotIdParamName = "item-id";
    static constexpr const char* RobotLevelParamName = "level";
    // Counts from 0, so an absent index reads as the first slot.
    static constexpr const char* SlotIndexParamName = "slot-index";

    struct Properties {
        static inline const Bindings::NameId OnCloseProperty{"on-close"};
        static inline const Bindings::NameId ModulesProperty{"modules"};
        // The lowercased blueprint id, not the item id that OnModuleClick works with.
        static inline const Bindings::NameId ModuleIdProperty{"module/id"};
        static inline const Bindings::NameId ModuleAbilityIdProperty{"module/ability-id"};
        static inline const Bindings::NameId ModuleAbilityDescProperty{"module/ability-desc"};
        static inline const Bindings::NameId ModuleIsSelectedProperty{"module/is-selected"};
        static inline const Bindings::NameId ModuleAmountProperty{"module/amount"};
        static inline const Bindings::NameId ModuleOnClickProperty{"module/on-click"};
        static inline const Bindings::NameId ModuleOnInfoClickProperty{"module/on-info-click"};
    };

    // Takes only the level and the item id from the robot, so the robot need not outlive the call.
    static void Open(const IKernel& kernel, const HangarRobotModel& robot, int slotIndex);

    void Read(Engine::Field& data) override;

private:
    void OnShown() override;
    void FillList();
    void FillModuleListElement(Bindings::IViewModel& item, const std::string& blueprintId,
                               const HangarModuleModel& module, bool selected, int amount);
    void OnModuleClick(int moduleItemId);
    void ShowHint(const std::string& text);
    [[nodiscard]] int Parameter(const char* name) const;

    // Set by Read, which has to run before a hint can be shown.
    Engine::Ref<SimpleInfoHintContent> _hintContent;
    bool _isInstalling = false;
};

}  // namespace Korvath::App
