#pragma once

#include "device/device_info.h"
#include "engine/ui/ui_behaviour.h"
#include "platform/task.h"

namespace Korvath::Device {

/// Anchors its rectangle to the display's safe area, given a parent that fills the screen.
class SafeAreaBehaviour final : public Engine::UiBehaviour {
public:
    void ApplySafeInset(const DisplayMetrics& metrics);
    void OnRectResized() override;

private:
    void OnEnabled() override;
    void OnDisabled() override;
    Task<> LateApplySafeInset();

    Subscription _configurationChanges;
};

/// Makes "SafeAreaBehaviour" known to data.
void RegisterDeviceTypes();

}  // namespace Korvath::Device
