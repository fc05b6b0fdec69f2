/*
 * Runs queued actions in batches on one thread. `Post` fills the queue, `_wake` rouses `Run`, and
 * `RunBatch` empties the queue with `_mutex` released, so actions may themselves post, pause or
 * resume. `_mutex` guards the pause, the deadline and the thread handle; the queue does its own
 * locking.
 */
#include "engine/java/java_thread.h"

#include <pthread.h>

#include "engine/java/java_vm.h"
#include "engine/log.h"

namespace Korvath::Engine {
namespace {

constexpr std::chrono::seconds DrainLimit{2};
// Linux refuses a longer name instead of cutting it.
constexpr std::size_t MaxSystemNameLength = 15;

thread_local std::string_view currentName;

}  // namespace

std::string_view JavaThread::CurrentName() {
    return currentName;
}

void JavaThread::Start() {
    const std::lock_guard lock(_mutex);
    // `Stop` moves the thread out, so it is the deadline that prevents a restart.
    if (!_deadline && !_thread.joinable()) {
        _thread = std::thread([this] { Run(); });
    }
}

void JavaThread::Stop() {
    std::unique_lock lock(_mutex);
    _deadline = std::chrono::steady_clock::now() + DrainLimit;
    auto thread = std::move(_thread);
    _wake.notify_all();
    // `Run` needs the mutex to finish, so joining under it would hang. An action must not call
    // `Stop`, as a thread cannot join itself.
    lock.unlock();
    if (thread.joinable()) {
        thread.join();
    }
}

void JavaThread::Post(std::function<void()> action) {
    if (action) {
        _actions.Enqueue(std::move(action));
        // Locking after the item is queued means the thread either sees it in its wait test or
        // already waits for the notification.
        const std::lock_guard lock(_mutex);
        _wake.notify_all();
    }
}

void JavaThread::PostPause(std::function<void()> action) {
    std::unique_lock lock(_mutex);
    const auto resumeCount = _resumeCount;
    lock.unlock();
    Post([this, resumeCount, action = std::move(action)] {
        {
            const std::lock_guard lock(_mutex);
            // A `Resume` since the pause was queued has raised the count, say from 3 to 4, so the
            // pause has no effect.
            _isPaused = _resumeCount == resumeCount;
        }
        action();
    });
}

void JavaThread::Resume() {
    const std::lock_guard lock(_mutex);
    _isPaused = false;
    ++_resumeCount;
    _wake.notify_all();
}

void JavaThread::Run() {
    currentName = _name;
    pthread_setname_np(pthread_self(), _name.substr(0, MaxSystemNameLength).c_str());

    std::unique_lock lock(_mutex);
    for (bool isLastBatch = false; !isLastBatch;) {
        _wake.wait(lock, [this] { return _deadline || (!_isPaused && _actions.Count() > 0); });
        // Read before the batch, so a `Stop` that arrives during it still gets a last batch.
        isLastBatch = _deadline.has_value();
        lock.unlock();
        JavaVm::AttachCurrentThread();
        RunBatch();
        lock.lock();
        if (_attachment == Attachment::PerBatch || _isPaused || isLastBatch) {
            JavaVm::DetachCurrentThread();
        }
    }
}

void JavaThread::RunBatch() {
    const auto isOutOfTime = [this] {
        const std::lock_guard lock(_mutex);
        return _deadline && std::chrono::steady_clock::now() > *_deadline;
    };
    // The deadline is tested between actions; one that has begun runs to its end.
    while (const auto action = isOutOfTime() ? std::nullopt : _actions.TryDequeue()) {
        try {
            (*action)();
        } catch (...) {
            Log::Exception(std::current_exception());
        }
    }
}

}  // namespace Korvath::Engine
