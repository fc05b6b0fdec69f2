/*
 * Carries work from any thread to the main thread through a locked inbox, and holds the started
 * routines until they complete or are stopped. The inbox accepts work only between the creation
 * and destruction of the manager's instance. Each late update swaps the queues out and runs them
 * without the lock, so that work may hand over more work. The map of routines has no lock and
 * belongs to the main thread.
 */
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
        // The old work is returned, not destroyed here, so that destructors of captured objects
        // run after the lock is gone and may dispatch again.
        return std::exchange(Waiting, {});
    }

    template <typename Callback>
    std::vector<Callback> Take(std::vector<Callback> Work::* queue) {
        const std::lock_guard lock(Mutex);
        return std::exchange(Waiting.*queue, {});
    }
};

Inbox& TheInbox() {
    static Immortal<Inbox> inbox;
    return *inbox;
}

template <typename Callback>
void Put(std::vector<Callback> Work::* queue, Callback callback) {
    // Must come before the lock below, since creating the manager runs `OnCreated`, which takes
    // the same mutex. Other threads do not create it, so their work is dropped while the inbox is
    // closed.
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
    return Start(std::move(routine), nullptr);
}

CoroutineManager::Handle CoroutineManager::StartCoroutineRequest(const Routine& routine) {
    return Start(routine(), &routine);
}

CoroutineManager::Handle CoroutineManager::Start(Task<> routine, const Routine* madeBy) {
    // Counts up before use, so handles start at 1 and are not reused.
    const Handle handle{++_startedCount};
    _routines.emplace(handle, Running{ReportFailure(std::move(routine)), madeBy});
    return handle;
}

void CoroutineManager::StopCoroutineRequest(Handle handle) {
    // Taken out first, since the locals of a dropped routine may call back.
    const auto stopped = _routines.extract(handle);
}

void CoroutineManager::StopCoroutineRequest(const Routine& routine) {
    // Keeps the stopped routines alive until the loop is over; destroying one inside it could call
    // back and change the map during iteration.
    std::vector<Running> stopped;
    for (auto entry = _routines.begin(); entry != _routines.end();) {
        if (entry->second.MadeBy == &routine) {
            stopped.push_back(std::move(entry->second));
            entry = _routines.erase(entry);
        } else {
            ++entry;
        }
    }
}

void CoroutineManager::StopAllCoroutinesRequest() {
    const auto stopped = std::exchange(_routines, {});
}

void CoroutineManager::OnCreated() {
    SingletonBehavior::OnCreated();
    // A duplicate that is not the instance must neither open nor empty the inbox.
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
    std::erase_if(_routines, [](const auto& entry) { return entry.second.Routine.IsCompleted(); });
    // The routines are taken after the actions have run, so that those that an action hands over start now.
    for (const auto& action : TheInbox().Take(&Work::Actions)) {
        RunGuarded(action);
    }
    for (const auto& routine : TheInbox().Take(&Work::Routines)) {
        // Starts the task itself, not the routine object: that object dies with this loop, so its
        // address would be no use for `MadeBy`.
        RunGuarded([&] { StartCoroutineRequest(routine()); });
    }
}

}  // namespace Korvath::Common
