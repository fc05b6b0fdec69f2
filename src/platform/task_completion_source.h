#pragma once

#include <functional>
#include <vector>

#include "platform/cancellation.h"
#include "platform/task.h"

namespace Korvath {

namespace Detail {

/// A one-time signal that any thread may give and any number of tasks may await.
class Completion {
public:
    /// Runs `store` under the lock and wakes the waiters, unless the signal was given before.
    bool TryComplete(const std::function<void()>& store);
    [[nodiscard]] bool IsCompleted() const;

    static Task<> Wait(std::shared_ptr<Completion> completion, CancellationToken token);

    std::exception_ptr Error;

private:
    struct Awaiter;

    mutable std::mutex _mutex;
    bool _isCompleted = false;
    std::vector<Continuation> _waiters;
};

}  // namespace Detail

/// A result that arrives by callback, as tasks. Copies share one result; any thread may set it, and the first wins.
template <typename T = void>
class TaskCompletionSource {
public:
    bool TrySetResult(Detail::TaskValue<T> value) const {
        return Complete([&](State& state) { state.Value.emplace(std::move(value)); });
    }
    bool TrySetResult() const
        requires std::is_void_v<T>
    {
        return TrySetResult({});
    }
    bool TrySetException(std::exception_ptr error) const {
        return Complete([&](State& state) { state.Error = std::move(error); });
    }
    bool TrySetCanceled() const { return TrySetException(std::make_exception_ptr(OperationCanceledException())); }

    [[nodiscard]] bool IsCompleted() const { return _state->IsCompleted(); }

    /// Every call gives a new task with a copy of the result. The token ends this wait only.
    Task<T> GetTask(CancellationToken token = {}) const { return Await(_state, std::move(token)); }

private:
    struct State : Detail::Completion {
        std::optional<Detail::TaskValue<T>> Value;
    };

    template <typename Store>
    bool Complete(Store store) const {
        // A waiter that resumes inline may destroy this source.
        const auto state = _state;
        return state->TryComplete([&] { store(*state); });
    }

    static Task<T> Await(std::shared_ptr<State> state, CancellationToken token) {
        co_await Detail::Completion::Wait(state, std::move(token));
        if constexpr (!std::is_void_v<T>) {
            co_return *state->Value;
        }
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};

}  // namespace Korvath
