/*
 * Builds the application record from the current runtime's settings and fetches it from that
 * runtime.
 */
#include "engine/application.h"

#include "engine/runtime.h"

namespace Korvath::Engine {

Application::Application() : StreamingAssetsPath(Runtime::Current().Settings().AssetRoot / "streaming") {}

Application& App() {
    return Runtime::Current().Get<Application>();
}

}  // namespace Korvath::Engine
