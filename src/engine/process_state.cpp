#include "engine/process_state.h"

#include <algorithm>
#include <mutex>

#include "engine/runtime.h"
#include "platform/immortal.h"

namespace Korvath::Engine {
namespace {

struct Entry {
    TypeKey Key;
    std::shared_ptr<ProcessState> State;
};

struct Registry {
    /// Recursive, since one state may ask for another while it is made.
    std::recursive_mutex Mutex;
    std::vector<Entry> Entries;
    /// Main thread only.
    bool IsEnding = false;
};

Registry& TheRegistry() {
    static Immortal<Registry> registry;
    return *registry;
}

struct EndOfStates {
    ~EndOfStates() {
        auto& registry = TheRegistry();
        registry.IsEnding = true;
        std::unique_lock lock(registry.Mutex);
        auto entries = registry.Entries;
        lock.unlock();
        std::for_each(entries.rbegin(), entries.rend(), [](const Entry& entry) { entry.State->Stop(); });

        lock.lock();
        entries = std::exchange(registry.Entries, {});
        lock.unlock();
        entries.clear();
        registry.IsEnding = false;
    }
};

}  // namespace

std::shared_ptr<ProcessState> Detail::FindOrMakeState(TypeKey key, std::shared_ptr<ProcessState> (*make)()) {
    auto& registry = TheRegistry();
    if (MainThread::IsCurrent() && Runtime::Exists() && !registry.IsEnding) {
        Runtime::Current().Get<EndOfStates>();
    }
    const std::lock_guard lock(registry.Mutex);
    if (const auto found = std::ranges::find(registry.Entries, key, &Entry::Key); found != registry.Entries.end()) {
        return found->State;
    }
    auto made = make();
    registry.Entries.push_back({key, made});
    return made;
}

}  // namespace Korvath::Engine
