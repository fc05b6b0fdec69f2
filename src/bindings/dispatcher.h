#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "bindings/reactive.h"

namespace Korvath::Bindings {

class IDispatcherMonitor {
public:
    virtual ~IDispatcherMonitor() = default;
    /// Must not throw when the count has fallen.
    virtual void OnUpdated(int subscribersCount) = 0;
};

/// The change signal of one source. It calls its subscribers in order: one added during a dispatch is called in that
/// dispatch, one removed is not. A subscriber may destroy the dispatcher.
class Dispatcher final : public IReactive {
public:
    Dispatcher() = default;
    Dispatcher(Dispatcher&& other) noexcept = default;
    Dispatcher& operator=(Dispatcher&& other) noexcept;
    ~Dispatcher() override;

    /// Throws `ArgumentNullException` for a missing subscriber.
    Subscription Subscribe(Subscriber subscriber) override;
    /// Throws `InvalidOperationException` inside its own dispatch. A subscriber that throws ends the dispatch.
    void Dispatch();
    /// Cuts every subscription, each with a warning that names `context`, and drops the monitor.
    void Release(std::string_view context);
    void SetMonitor(IDispatcherMonitor* monitor);

    [[nodiscard]] bool IsBusy() const;

private:
    struct State;

    State& EnsureState();

    std::shared_ptr<State> _state;
};

/// The base of a source that signals its own changes to its subscribers.
class ReactiveModel : public IReactive {
public:
    Subscription Subscribe(Subscriber subscriber) final { return _dispatcher.Subscribe(std::move(subscriber)); }

protected:
    void Signal() { _dispatcher.Dispatch(); }

private:
    Dispatcher _dispatcher;
};

/// Keeps released dispatchers, with their storage, for the next owner.
class DispatchersPool {
public:
    [[nodiscard]] static DispatchersPool& Shared();

    [[nodiscard]] Dispatcher Retain();
    void Release(Dispatcher dispatcher, std::string_view context);

private:
    std::vector<Dispatcher> _freeDispatchers;
};

class DispatchHandler;

/// Holds a view model's notifications back until it is disposed or destroyed. Only `Dispose` passes on the failure of
/// a subscriber; the destructor logs it.
class [[nodiscard]] DispatchLock final : public IDisposable {
public:
    DispatchLock() = default;
    explicit DispatchLock(std::shared_ptr<DispatchHandler> handler) : _handler(std::move(handler)) {}
    DispatchLock(DispatchLock&&) noexcept = default;
    ~DispatchLock() override;

    void Dispose() override;
    explicit operator bool() const { return _handler != nullptr; }

private:
    std::shared_ptr<DispatchHandler> _handler;
};

/// The dispatchers of one table node. It must be owned by a `shared_ptr`.
class DispatchHandler : public std::enable_shared_from_this<DispatchHandler> {
public:
    explicit DispatchHandler(int dispatchersCount);

    /// Inert once the handler is cleared.
    Subscription Subscribe(int index, Subscriber subscriber);
    void Dispatch(int index);

    DispatchLock Lock();
    /// Unlocks, and delivers each changed index once, in ascending order; then what the subscribers changed behind the
    /// flush. All are delivered even if one fails, and the first failure is thrown.
    void Dispose();
    /// Gives the dispatchers back to the pool, for good.
    void Clear(std::string_view context);

private:
    struct Entry {
        Dispatcher Signal;
        bool IsDirty = false;
    };

    std::vector<Entry> _entries;
    bool _isLocked = false;
    bool _isCleared = false;
};

}  // namespace Korvath::Bindings
