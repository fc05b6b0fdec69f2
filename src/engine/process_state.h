#pragma once

#include <memory>

#include "platform/type_name.h"

namespace Korvath::Engine {

/// What a static front remembers. Unlike a service of the runtime, any thread may reach it; like one, it ends with the
/// engine, so that the next engine starts clean. `Engine::Runtime` ends the states among its services: it calls `Stop`
/// on each, the newest first, and then drops them all. The runtime is tied to the states by the first one asked for on
/// the main thread while it runs, and then ends every state, whichever thread made it.
class ProcessState {
public:
    virtual ~ProcessState() = default;

    /// The engine is ending, and every state still stands: the place to join threads. So `Engine::Runtime` is what
    /// joins a thread that a state owns, such as the Java worker of the device services.
    virtual void Stop() {}
};

namespace Detail {
std::shared_ptr<ProcessState> FindOrMakeState(TypeKey key, std::shared_ptr<ProcessState> (*make)());
}

/// Makes the one `T` on first use. The main thread may keep references into it while the engine runs.
template <std::derived_from<ProcessState> T>
[[nodiscard]] std::shared_ptr<T> StateOf() {
    return std::static_pointer_cast<T>(
        Detail::FindOrMakeState(KeyOf<T>(), []() -> std::shared_ptr<ProcessState> { return std::make_shared<T>(); }));
}

}  // namespace Korvath::Engine
