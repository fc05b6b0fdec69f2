#include "device/sdk/start_up.h"

#include "device/crashlytics.h"
#include "device/platform_management.h"
#include "device/sdk/apps_flyer.h"
#include "device/sdk/tallyo.h"
#include "platform/unhandled.h"

namespace Korvath::Device {

void RunStartUpHooks() {
    for (const auto hook : {CoreInitialization::Initialize, CrashlyticsInit::RegisterExceptionHandlers,
                            PlatformManagement::InternalInitialize, AppsFlyerTrackerCallbacks::Initialize,
                            TallyoEventListener::Initialize}) {
        RunGuarded(hook);
    }
}

void RegisterSdkTypes() {
    Engine::Types().Add<TallyoBehaviour>("TallyoBehaviour");
}

}  // namespace Korvath::Device
