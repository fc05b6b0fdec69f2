#include "common/coroutine_manager.h"

#include "engine/runtime.h"
#include "platform/immortal.h"
#include "platform/task_owner.h"
#include "platform/unhandled.h"

namespace Korvath::Common {
namespace {

struct Work {
    std::vector<std::function<void()>> Actions;
    std::vector<CoroutineManager::Routine> Routines;
};

/// Apart from the component, so that another thread never touches one that is being destroyed.
struct Inbox {
    std::mutex Mutex;
    bool IsOpen = false;
    Work Waiting;

    Work TakeAll(bool staysOpen) {
        const std::lock_guard lock(Mutex);
        IsOpen = staysOpen;
        return std::exchange(Waiting, {});
    }
};

Inbox& TheInbox() {
    static Immortal<Inbox> inbox;
    return *inbox;
}

template <typename Callback>
void Put(std::vector<Callback> Work::* queue, Callback callback) {
    if (MainThread::IsCurrent() && !Engine::Runtime::Current().IsStopping()) {
        CoroutineManager::Initialize();
    }
    auto& inbox = TheInbox();
    if (const std::lock_guard lock(inbox.Mutex); callback && inbox.IsOpen) {
        (inbox.Waiting.*queue).push_back(std::move(callback));
    }
}

}  // namespace

void CoroutineManager::Dispatch(std::function<void()> action) {
    Put(&Work::Actions, std::move(action));
}

void CoroutineManager::StartCoroutineInMainThread(Routine routine) {
    Put(&Work::Routines, std::move(routine));
}

CoroutineManager::Handle CoroutineManager::StartCoroutineRequest(Task<> routine) {
    const Handle handle{++_startedCount};
    _routines.emplace(handle, ReportFailure(std::move(routine)));
    return handle;
}

void CoroutineManager::StopCoroutineRequest(Handle handle) {
    // Taken out first, since the locals of a dropped routine may call back.
    const auto stopped = _routines.extract(handle);
}

void CoroutineManager::StopAllCoroutinesRequest() {
    const auto stopped = std::exchange(_routines, {});
}

void CoroutineManager::OnCreated() {
    SingletonBehavior::OnCreated();
    if (IsInstance()) {
        TheInbox().TakeAll(true);
    }
}

void CoroutineManager::OnDestroyed() {
    if (IsInstance()) {
        TheInbox().TakeAll(false);
    }
    StopAllCoroutinesRequest();
    SingletonBehavior::OnDestroyed();
}

void CoroutineManager::OnLateUpdate() {
    std::erase_if(_routines, [](const auto& entry) { return entry.second.IsCompleted(); });
    const auto work = TheInbox().TakeAll(true);
    for (const auto& action : work.Actions) {
        RunGuarded(action);
    }
    for (const auto& routine : work.Routines) {
        RunGuarded([&] { StartCoroutineRequest(routine()); });
    }
}

}  // namespace Korvath::Common
