#pragma once

#include <coroutine>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/errors.h"

namespace Korvath {

template <typename T = void>
class Task;

namespace Detail {

/// The life of one coroutine, shared by its frame, its `Task` and whoever is going to resume it.
class TaskState {
public:
    void Start(std::coroutine_handle<> frame) { _frame = frame; }
    /// Marks the coroutine as waiting, or frees it if it was abandoned while it ran.
    void Suspend();
    void Resume();
    /// Frees the frame and resumes the coroutine that awaits this one.
    void Finish();
    /// Frees the frame now if it waits, and at its next `co_await` if it is running.
    void Abandon();
    /// False, and `waiter` goes on running, if this has already finished.
    bool ResumeWhenDone(std::shared_ptr<TaskState> waiter);
    [[nodiscard]] bool IsDone() const;

    std::exception_ptr Error;

private:
    enum class Status { Running, Waiting, Done, Dropped };

    [[nodiscard]] bool IsAbandoned() const;

    mutable std::mutex _mutex;
    std::coroutine_handle<> _frame;
    std::shared_ptr<TaskState> _waiter;
    Status _status = Status::Running;
    bool _isAbandoned = false;
};

template <typename T>
using TaskValue = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

template <typename T>
struct TaskResult : TaskState {
    std::optional<TaskValue<T>> Value;
};

template <typename T>
struct PromiseBase {
    struct FinalAwaiter : std::suspend_always {
        template <typename Promise>
        void await_suspend(std::coroutine_handle<Promise> frame) const noexcept {
            const std::shared_ptr<TaskState> state = frame.promise().State;
            state->Finish();
        }
    };

    std::shared_ptr<TaskResult<T>> State = std::make_shared<TaskResult<T>>();

    std::suspend_never initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() { State->Error = std::current_exception(); }
};

template <typename T>
struct Promise : PromiseBase<T> {
    void return_value(T value) { this->State->Value.emplace(std::move(value)); }
};

template <>
struct Promise<void> : PromiseBase<void> {
    void return_void() {}
};

}  // namespace Detail

/// The right to resume a waiting task, for those who write an awaitable. Resuming a dropped task does nothing.
class Continuation {
public:
    /// Call from `await_suspend`. The frame, and the awaitable in it, may be gone when this returns: copy what you
    /// still need first.
    template <typename Promise>
    [[nodiscard]] static Continuation Suspend(std::coroutine_handle<Promise> frame) {
        Continuation continuation(frame.promise().State);
        continuation._state->Suspend();
        return continuation;
    }

    /// Runs the task on this thread until it waits again.
    void Resume() const { _state->Resume(); }
    /// Resumes at once on the main thread, and by way of its queue from any other.
    void ResumeOnMainThread() const;

private:
    friend class Detail::TaskState;
    explicit Continuation(std::shared_ptr<Detail::TaskState> state) : _state(std::move(state)) {}

    std::shared_ptr<Detail::TaskState> _state;
};

/// A coroutine that starts at once and resumes on the main thread. Awaiting a finished one continues inline.
///
/// The task owns its coroutine: destroying it destroys the coroutine's locals, and the tasks it awaits, and it never
/// runs on. A coroutine that destroys its own task runs as far as its next `co_await`. A task that nobody awaits goes
/// to a `TaskOwner`. Take parameters by value, and never make a capturing lambda a coroutine.
template <typename T>
class [[nodiscard]] Task {
public:
    struct promise_type : Detail::Promise<T> {
        Task get_return_object() {
            this->State->Start(std::coroutine_handle<promise_type>::from_promise(*this));
            return Task(this->State);
        }
    };

    /// No task; only good for being assigned to.
    Task() = default;
    Task(Task&&) noexcept = default;
    Task& operator=(Task&& other) noexcept {
        const Task previous(std::exchange(_state, std::move(other._state)));
        return *this;
    }
    ~Task() {
        if (const auto state = std::move(_state)) {
            state->Abandon();
        }
    }

    [[nodiscard]] bool IsValid() const { return _state != nullptr; }
    [[nodiscard]] bool IsCompleted() const { return _state && _state->IsDone(); }

    /// Moves the result out of a completed task, or throws its failure.
    T Result() const {
        if (!IsCompleted()) {
            throw InvalidOperationException("The task has not completed.");
        }
        if (_state->Error) {
            std::rethrow_exception(_state->Error);
        }
        if constexpr (!std::is_void_v<T>) {
            return std::move(*_state->Value);
        }
    }

    /// A task has one awaiter. For more, see `TaskCompletionSource`.
    bool await_ready() const noexcept { return false; }
    template <typename Promise>
    bool await_suspend(std::coroutine_handle<Promise> frame) const {
        const std::shared_ptr<Detail::TaskState> self = _state;
        return self->ResumeWhenDone(frame.promise().State);
    }
    T await_resume() const { return Result(); }

private:
    explicit Task(std::shared_ptr<Detail::TaskResult<T>> state) : _state(std::move(state)) {}

    std::shared_ptr<Detail::TaskResult<T>> _state;
};

Task<> CompletedTask();

template <typename T>
Task<T> TaskFromResult(T value) {
    co_return std::move(value);
}

/// `co_await` it to go on on a pool thread. There, touch only the coroutine's own locals: its owner may be gone.
struct SwitchToThreadPool : std::suspend_always {
    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> frame) const {
        Post(Continuation::Suspend(frame));
    }

private:
    static void Post(Continuation continuation);
};

/// `co_await` it to come back from the pool.
struct SwitchToMainThread : std::suspend_always {
    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> frame) const {
        Continuation::Suspend(frame).ResumeOnMainThread();
    }
};

}  // namespace Korvath
