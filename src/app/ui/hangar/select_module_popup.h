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
    static constexpr const char* SlotIndexParamName = "slot-index";

    static void Open(const IKernel& kernel, const HangarRobotModel& robot, int slotIndex);

    void Read(Engine::Field& data) override;

private:
    void OnShown() override;
    void FillList();
    void OnModuleClick(int moduleItemId);
    [[nodiscard]] int Parameter(const char* name) const;

    Engine::Ref<SimpleInfoHintContent> _hintContent;
    bool _isInstalling = false;
};

}  // namespace Korvath::App
