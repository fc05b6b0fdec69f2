#include "engine/application.h"

#include "engine/runtime.h"

namespace Korvath::Engine {

Application& App() {
    return Runtime::Current().Get<Application>();
}

}  // namespace Korvath::Engine
