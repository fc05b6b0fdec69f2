#pragma once

#include <memory>

#include "platform/type_name.h"

namespace Korvath::Engine {

/// What a static front remembers. Unlike a service of the runtime, any thread may reach it; like one, it ends with the
/// engine, so that the next engine starts clean.
class ProcessState {
public:
    virtual ~ProcessState() = default;

    /// The engine is ending, and every state still stands: the place to join threads.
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
