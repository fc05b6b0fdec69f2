/*
 * Carries out debug actions: passing robot ids to a cheats service, wiping the preferences and
 * reloading, and removing an object outside debug builds.
 */
#include "app/debug/cheats.h"

#include "app/content/resource_service.h"
#include "app/kernel/launch_settings.h"
#include "app/meta/client_auth.h"
#include "engine/preference_store.h"

namespace Korvath::App {

void UnlockRobotsOption::Unlock() {
    for (const auto& id : _ids) {
        _cheats.CheatUnlockRobot(id);
    }
}

void DeleteSaveOption::DeleteSave(IKernel& kernel, IDisposable* scope) {
    // Read before the wipe, because it is written back once DeleteAll has cleared the preferences.
    const int linkIndex = ClientAuth::MetaLinkIndex();
    Engine::Preferences().DeleteAll();
    ClientAuth::SetMetaLinkIndex(linkIndex);
    if (scope) {
        scope->Dispose();
    }
    Forget(kernel.Locate<IResourceService>().LoadScene("Bootstrap"));
}

void DebugToolRoot::OnCreated() {
    if (!Launch().IsDebugBuild) {
        Owner().Destroy();
    }
}

}  // namespace Korvath::App
