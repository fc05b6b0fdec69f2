/*
 * Tasks given to `Run` are wrapped so that a failure is reported, then kept in one list until they
 * are swept after finishing or are cleared.
 */
#include "platform/task_owner.h"

#include <algorithm>

#include "platform/main_thread.h"
#include "platform/unhandled.h"

namespace Korvath {

Task<> ReportFailure(Task<> task) {
    try {
        co_await task;
    } catch (...) {
        ReportUnhandled(std::current_exception());
    }
}

TaskOwner::TaskOwner() = default;

TaskOwner::~TaskOwner() {
    Clear();
}

void TaskOwner::Run(Task<> task) {
    auto watched = ReportFailure(std::move(task));
    if (watched.IsCompleted()) {
        return;
    }
    // Finished tasks are swept only when the next push would reallocate: with room for 4 and 3 of
    // them done, one stays and nothing grows.
    if (_tasks.size() == _tasks.capacity()) {
        std::erase_if(_tasks, std::mem_fn(&Task<>::IsCompleted));
    }
    _tasks.push_back(std::move(watched));
}

void TaskOwner::Clear() {
    // The locals of a dropped task may start another.
    while (!_tasks.empty()) {
        // Taken off the list before it is destroyed at the end of the pass, so a `Run` from its
        // locals meets an intact vector.
        const auto newest = std::move(_tasks.back());
        _tasks.pop_back();
    }
}

bool TaskOwner::IsIdle() const {
    return std::ranges::all_of(_tasks, &Task<>::IsCompleted);
}

void TaskOwner::Defer(const std::function<void()>& action) {
    if (!MainThread::Post(action)) {
        action();
    }
}

Task<> WhenAll(std::vector<Task<>> tasks) {
    std::exception_ptr firstError;
    for (const auto& task : tasks) {
        try {
            co_await task;
        } catch (...) {
            // The tasks are awaited in vector order, so the failure kept is the first by position,
            // not by time.
            firstError = firstError ? firstError : std::current_exception();
        }
    }
    if (firstError) {
        std::rethrow_exception(firstError);
    }
}

}  // namespace Korvath
