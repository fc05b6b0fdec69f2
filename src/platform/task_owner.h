#pragma once

#include <vector>

#include "platform/task.h"
#include "platform/task_completion_source.h"

namespace Korvath {

/// Runs the task, and reports its failure as unhandled instead of passing it on.
[[nodiscard]] Task<> ReportFailure(Task<> task);

/// Holds the tasks that nobody awaits, and drops them when it goes, so that none resumes into a dead object.
/// Declare it after the members that its tasks use. Main thread only.
class TaskOwner {
public:
    TaskOwner();
    TaskOwner(const TaskOwner&) = delete;
    TaskOwner& operator=(const TaskOwner&) = delete;
    ~TaskOwner();

    /// Lets the task run on. Its failure is reported as unhandled.
    void Run(Task<> task);
    template <typename T>
    void Run(Task<T> task) {
        Run(Discard(std::move(task)));
    }

    /// Lets the task run on even if the caller stops waiting for the returned one, which gives its outcome. If this
    /// owner goes first, the returned task is cancelled on the main thread's next pass. A failure that comes when the
    /// caller has stopped waiting is reported as unhandled.
    template <typename T>
    Task<T> Keep(Task<T> task) {
        const TaskCompletionSource<T> outcome;
        const auto interest = std::make_shared<bool>();
        Run(Forward(std::move(task), outcome, interest));
        return Await(outcome, interest);
    }

    /// Drops the tasks. The owner can be used again.
    void Clear();
    [[nodiscard]] bool IsIdle() const;

private:
    template <typename T>
    static Task<> Discard(Task<T> task) {
        (void)co_await task;
    }

    template <typename T>
    static Task<T> Await(TaskCompletionSource<T> outcome, [[maybe_unused]] std::shared_ptr<void> interest) {
        co_return co_await outcome.GetTask();
    }

    template <typename T>
    static Task<> Forward(Task<T> task, TaskCompletionSource<T> outcome, std::weak_ptr<void> interest) {
        const ScopeExit cancelIfDropped([&] {
            if (!outcome.IsCompleted()) {
                Defer([outcome] { outcome.TrySetCanceled(); });
            }
        });
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                outcome.TrySetResult();
            } else {
                outcome.TrySetResult(co_await task);
            }
        } catch (...) {
            if (interest.expired()) {
                throw;
            }
            outcome.TrySetException(std::current_exception());
        }
    }

    /// Keeps a waiter from resuming inside the destructor of the object that it waited for.
    static void Defer(const std::function<void()>& action);

    std::vector<Task<>> _tasks;
};

/// Waits for all the tasks, then throws the first failure if there was one.
Task<> WhenAll(std::vector<Task<>> tasks);

}  // namespace Korvath
