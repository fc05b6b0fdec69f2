#include "device/safe_area_behaviour.h"

#include "device/platform_management.h"
#include "engine/waits.h"
#include "platform/task_owner.h"

namespace Korvath::Device {

void SafeAreaBehaviour::ApplySafeInset(const DisplayMetrics& metrics) {
    Transform().SetAnchors(metrics.SafeInset.Min, metrics.SafeInset.Max());
}

void SafeAreaBehaviour::OnRectResized() {
    if (IsRunning()) {
        Tasks().Run(LateApplySafeInset());
    }
}

void SafeAreaBehaviour::OnEnabled() {
    UiBehaviour::OnEnabled();
    Tasks().Run(LateApplySafeInset());
    _configurationChanges = PlatformManagement::OnDeviceConfigurationChanged().Subscribe(
        [this](const DeviceInfo&) { Tasks().Run(LateApplySafeInset()); });
}

void SafeAreaBehaviour::OnDisabled() {
    UiBehaviour::OnDisabled();
    _configurationChanges.Dispose();
}

Task<> SafeAreaBehaviour::LateApplySafeInset() {
    co_await Engine::EndOfFrame();
    ApplySafeInset(PlatformManagement::CurrentDevice().DisplayMetrics);
}

void RegisterDeviceTypes() {
    Engine::Types().Add<SafeAreaBehaviour>("SafeAreaBehaviour");
}

}  // namespace Korvath::Device
