#pragma once

#include "engine/java/java_vm.h"
#include "host/android/desktop_android.h"

// What the files of this folder share.
namespace Korvath::Android {

void DefineSystemClasses();
void DefinePluginClasses();
void DefineDialogBridge(const DesktopSettings& settings);
void DefineSdkClasses(const DesktopSettings& settings);

/// Adds methods that take their call and do nothing, since there is nobody to pass it to.
[[nodiscard]] Engine::JavaMethods Accepting(std::initializer_list<const char*> names, Engine::JavaMethods others = {});

/// Reaches the scene object of that name on the main thread's next pass.
void SendToObject(std::string objectName, std::string method, std::string argument = {});

}  // namespace Korvath::Android
