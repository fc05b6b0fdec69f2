/*
 * Moves a coroutine between running, waiting, done and dropped, and frees its frame exactly once.
 * Frames are resumed and destroyed with the mutex released, because the code that then runs may
 * lock it again. Callers hold their own reference to the state, since destroying the frame
 * releases the one in its promise.
 */
#include "platform/task.h"

#include <cassert>

#include "platform/main_thread.h"
#include "platform/thread_pool.h"

namespace Korvath {
namespace Detail {

void TaskState::Suspend() {
    std::unique_lock lock(_mutex);
    _status = _isAbandoned ? Status::Dropped : Status::Waiting;
    if (_isAbandoned) {
        lock.unlock();
        _frame.destroy();
    }
}

void TaskState::Resume() {
    std::unique_lock lock(_mutex);
    // Only the first of several resumers finds the task waiting; the others do nothing.
    if (_status == Status::Waiting) {
        _status = Status::Running;
        lock.unlock();
        _frame.resume();
    }
}

void TaskState::Finish() {
    // The locals are gone before the awaiter can see the task as done. The result lives in the
    // state, not the frame.
    _frame.destroy();
    std::unique_lock lock(_mutex);
    _status = Status::Done;
    auto waiter = std::move(_waiter);
    lock.unlock();
    if (waiter) {
        Continuation(std::move(waiter)).ResumeOnMainThread();
    }
}

void TaskState::Abandon() {
    std::unique_lock lock(_mutex);
    _isAbandoned = true;
    const auto waiter = std::move(_waiter);
    // Destroying the frame also destroys the tasks among its locals, which abandons them in turn.
    if (_status == Status::Waiting) {
        _status = Status::Dropped;
        lock.unlock();
        _frame.destroy();
    }
}

bool TaskState::ResumeWhenDone(std::shared_ptr<TaskState> waiter) {
    if (IsDone() && !waiter->IsAbandoned()) {
        return false;
    }
    // The waiter must be marked as waiting before it is stored. Otherwise Finish on another thread
    // could resume it while it still counts as running, and that wake-up would be lost.
    waiter->Suspend();
    std::unique_lock lock(_mutex);
    // This task may have finished since the first check.
    if (_status == Status::Done) {
        lock.unlock();
        Continuation(waiter).ResumeOnMainThread();
    } else {
        assert(!_waiter && "a task has one awaiter");
        _waiter = std::move(waiter);
    }
    return true;
}

bool TaskState::IsDone() const {
    const std::lock_guard lock(_mutex);
    return _status == Status::Done;
}

bool TaskState::IsAbandoned() const {
    const std::lock_guard lock(_mutex);
    return _isAbandoned;
}

}  // namespace Detail

void Continuation::ResumeOnMainThread() const {
    // The captured pointer keeps the state alive while the action is queued.
    MainThread::Dispatch([state = _state] { state->Resume(); });
}

Task<> CompletedTask() {
    co_return;
}

void SwitchToThreadPool::Post(Continuation continuation) {
    ThreadPool::Shared().Post([continuation = std::move(continuation)] { continuation.Resume(); });
}

}  // namespace Korvath
