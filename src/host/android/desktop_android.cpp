#include "host/android/desktop_android.h"

#include "engine/scene/stage.h"
#include "host/android/stand_ins.h"
#include "platform/main_thread.h"

namespace Korvath::Android {

void InstallDesktopClasses(const DesktopSettings& settings) {
    DefineSystemClasses();
    DefinePluginClasses();
    DefineDialogBridge(settings);
    DefineSdkClasses(settings);
}

Engine::JavaMethods Accepting(std::initializer_list<const char*> names, Engine::JavaMethods others) {
    for (const char* name : names) {
        others.emplace(name, [] {});
    }
    return others;
}

void SendToObject(std::string objectName, std::string method, std::string argument) {
    // Captures copies, because the closure runs after this call has returned.
    MainThread::Post([=] { Engine::Scenes().SendMessage(objectName, method, argument); });
}

}  // namespace Korvath::Android
