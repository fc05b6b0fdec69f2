#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "backend/common/try.h"
#include "platform/task_completion_source.h"

namespace Korvath::Backend {

KORVATH_EXCEPTION(FutureException, Exception);

class IThreadPool {
public:
    virtual ~IThreadPool() = default;
    virtual void Schedule(std::function<void()> action) = 0;
};

/// Schedules on the shared pool of the process.
class SystemThreadPool final : public IThreadPool {
public:
    [[nodiscard]] static IThreadPool& Instance();
    void Schedule(std::function<void()> action) override;
};

/// Where the callback of a future runs. Draining the shared thread pool waits for both kinds of background callback.
class Execute {
public:
    /// Inside whichever call came last: the one that set the callback, or the one that completed the future.
    static const Execute OnLastThread;
    static const Execute OnNewThread;
    static const Execute OnSystemThreadPool;

    void Action(std::function<void()> action) const;

private:
    enum class Place { LastThread, NewThread, Pool };

    constexpr explicit Execute(Place place) : _place(place) {}

    Place _place;
};

inline constexpr Execute Execute::OnLastThread{Place::LastThread};
inline constexpr Execute Execute::OnNewThread{Place::NewThread};
inline constexpr Execute Execute::OnSystemThreadPool{Place::Pool};

enum class FutureStatus { Unknown, Success, Fail };

namespace Detail {

/// Where a callback and an outcome meet without a lock. Each side claims its slot, fills it, then arrives; the second
/// to arrive dispatches.
class Rendezvous {
public:
    void SetCallback(Execute execute, std::function<void()> callback);
    void ClaimOutcome(FutureStatus status);
    void PublishOutcome();
    [[nodiscard]] bool HasOutcome() const { return (_arrived & Outcome) != 0; }

private:
    enum Side { Callback = 1, Outcome = 2 };

    void Arrive(Side side);

    std::atomic<FutureStatus> _status = FutureStatus::Unknown;
    std::atomic<bool> _hasCallback = false;
    std::atomic<int> _arrived = 0;
    Execute _execute = Execute::OnLastThread;
    std::function<void()> _callback;
};

}  // namespace Detail

template <typename T>
using FutureCallback = std::function<void(const Try<T>&)>;

template <typename T>
class Promise;

/// A result that arrives once, from any thread, and goes to exactly one callback. Copies share that result.
template <typename T>
class Future {
public:
    using ValueType = T;

    /// A future that is already complete.
    [[nodiscard]] static Future Success(T value) { return Of(Try<T>::Success(std::move(value))); }
    [[nodiscard]] static Future Fail(std::exception_ptr error) { return Of(Try<T>::Fail(std::move(error))); }

    [[nodiscard]] bool Completed() const { return _state->HasOutcome(); }

    /// The callback must not throw. A second one, also that of a combinator below, throws `FutureException`.
    void OnComplete(Execute execute, FutureCallback<T> callback) const {
        _state->SetCallback(execute, [outcome = _state->Outcome,
                                      run = Ensure::NotNull(std::move(callback), "callback")] { run(**outcome); });
    }

    /// The future of `map(value)`. What `map` throws becomes its failure.
    template <typename Map>
    auto MapR(Execute execute, Map map) const {
        using Result = std::decay_t<std::invoke_result_t<Map, const T&>>;
        return MapF(execute, [map = std::move(map)](const T& value) mutable {
            return Future<Result>::Success(std::invoke(map, value));
        });
    }

    /// Follows the future that `map(value)` returns.
    template <typename Map>
    auto MapF(Execute execute, Map map) const {
        using Result = std::invoke_result_t<Map, const T&>::ValueType;
        const Promise<Result> promise;
        OnComplete(execute, [promise, map = std::move(map)](const Try<T>& outcome) mutable {
            try {
                map(outcome.Value()).OnComplete(Execute::OnLastThread, [promise](const Try<Result>& inner) {
                    promise.Complete(inner);
                });
            } catch (...) {
                if (promise.Future().Completed()) {
                    throw;
                }
                promise.Fail(std::current_exception());
            }
        });
        return promise.Future();
    }

    Task<T> ToTask(Execute execute) const {
        const TaskCompletionSource<T> source;
        OnComplete(execute, [source](const Try<T>& outcome) {
            outcome.IsFail() ? source.TrySetException(outcome.Error()) : source.TrySetResult(outcome.Value());
        });
        return source.GetTask();
    }

private:
    friend class Promise<T>;

    struct State : Detail::Rendezvous {
        // Shared apart from the state, so that a callback that never fires is no cycle.
        std::shared_ptr<std::optional<Try<T>>> Outcome = std::make_shared<std::optional<Try<T>>>();
    };

    Future() = default;

    static Future Of(Try<T> outcome) {
        const Promise<T> promise;
        promise.Complete(std::move(outcome));
        return promise.Future();
    }

    std::shared_ptr<State> _state = std::make_shared<State>();
};

/// The completing side of a future. Copies share it; completing twice throws `FutureException`.
template <typename T>
class Promise {
public:
    Promise() {}

    [[nodiscard]] Backend::Future<T> Future() const { return _future; }

    void Success(T result) const { Complete(Try<T>::Success(std::move(result))); }
    void Fail(std::exception_ptr error) const { Complete(Try<T>::Fail(std::move(error))); }

    void Complete(Try<T> outcome) const {
        // An inline callback may destroy this promise.
        const auto state = _future._state;
        state->ClaimOutcome(outcome.IsSuccess() ? FutureStatus::Success : FutureStatus::Fail);
        state->Outcome->emplace(std::move(outcome));
        state->PublishOutcome();
    }

private:
    Backend::Future<T> _future;
};

}  // namespace Korvath::Backend
