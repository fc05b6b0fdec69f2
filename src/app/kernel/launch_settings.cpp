/*
 * Hands out the launch settings that the current engine runtime holds.
 */
#include "app/kernel/launch_settings.h"

#include "engine/runtime.h"

namespace Korvath::App {

LaunchSettings& Launch() {
    return Engine::Runtime::Current().Get<LaunchSettings>();
}

}  // namespace Korvath::App
