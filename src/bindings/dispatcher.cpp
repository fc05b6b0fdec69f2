/*
 * Delivers change signals to subscribers and recycles the dispatchers that do it. A `Dispatcher`
 * keeps its slots in a shared state, which its subscriptions reference weakly and a running
 * dispatch holds strongly, so either side may go first. A `DispatchHandler` borrows one dispatcher
 * per index from the pool and gives them back in `Clear`. While it is locked it only marks indexes
 * as dirty, and disposing the lock sends the marked ones.
 */
#include "bindings/dispatcher.h"

#include <algorithm>
#include <cstdint>

#include <fmt/core.h>

#include "bindings/array_pools.h"
#include "engine/log.h"
#include "platform/errors.h"
#include "platform/immortal.h"
#include "platform/unhandled.h"

namespace Korvath::Bindings {

struct Dispatcher::State {
    /// A slot is emptied on unsubscribing and removed later, so that indexes hold during a dispatch.
    std::vector<std::shared_ptr<ISubscriber>> Subscribers;
    IDispatcherMonitor* Monitor = nullptr;
    /// Tells the subscriptions of the present owner from those of earlier ones.
    std::uint64_t Generation = 0;
    // The number of filled slots. `Unsubscribe` lowers it without shortening `Subscribers`, and
    // that gap tells `Compact` there is something to erase.
    int AliveCount = 0;
    bool IsBusy = false;

    void SetAliveCount(int count) {
        AliveCount = count;
        if (Monitor) {
            Monitor->OnUpdated(count);
        }
    }

    void Compact() {
        if (std::ssize(Subscribers) != AliveCount) {
            std::erase(Subscribers, nullptr);
        }
    }

    void Unsubscribe(const ISubscriber* subscriber) {
        const auto slot = std::ranges::find(Subscribers, subscriber, &std::shared_ptr<ISubscriber>::get);
        if (slot != Subscribers.end()) {
            // Held until the count is right: destroying the subscriber may run code that comes
            // back to this state. A target subscribed twice has two slots, and one call empties
            // one of them.
            const auto removed = std::move(*slot);
            SetAliveCount(AliveCount - 1);
        }
    }

    void CutSubscriptions() {
        // Raised first, so that subscriptions disposed while the subscribers below are destroyed
        // no longer match and do nothing.
        ++Generation;
        while (!Subscribers.empty()) {
            // Taken out before it is destroyed, so its destructor finds the vector in order.
            const auto removed = std::move(Subscribers.back());
            Subscribers.pop_back();
        }
    }
};

Dispatcher& Dispatcher::operator=(Dispatcher&& other) noexcept {
    // The old state ends up in `previous`, whose destructor cuts its subscriptions.
    Dispatcher previous(std::move(other));
    std::swap(_state, previous._state);
    return *this;
}

Dispatcher::~Dispatcher() {
    if (_state) {
        _state->Monitor = nullptr;
        // A dispatch in progress may keep the state alive; emptying the list makes its loop stop.
        _state->CutSubscriptions();
    }
}

Dispatcher::State& Dispatcher::EnsureState() {
    if (!_state) {
        _state = std::make_shared<State>();
    }
    return *_state;
}

Subscription Dispatcher::Subscribe(Subscriber subscriber) {
    const auto* target = subscriber.Target.get();
    if (!target) {
        throw ArgumentNullException("Value cannot be null.", "subscriber");
    }

    auto& state = EnsureState();
    // A value that never changes would otherwise gather the empty slots of every view that has shown it.
    if (!state.IsBusy && state.Subscribers.size() == state.Subscribers.capacity()) {
        state.Compact();
    }
    state.Subscribers.push_back(std::move(subscriber.Target));
    // The weak pointer makes a late unsubscribe harmless once the state is gone, and the
    // generation does so once the dispatcher has been released to another owner. `target` serves
    // only for comparison.
    Subscription subscription([source = std::weak_ptr(_state), generation = state.Generation, target] {
        if (const auto alive = source.lock(); alive && alive->Generation == generation) {
            alive->Unsubscribe(target);
        }
    });
    state.SetAliveCount(state.AliveCount + 1);
    return subscription;
}

void Dispatcher::Dispatch() {
    if (IsBusy()) {
        throw InvalidOperationException("Operation is not valid due to the current state of the object.");
    }
    if (!_state || _state->Subscribers.empty()) {
        return;
    }

    // Keeps the state alive if a subscriber destroys or releases this dispatcher.
    const auto state = _state;
    {
        state->IsBusy = true;
        // Also runs when a subscriber throws; the remaining subscribers are then not called.
        const ScopeExit idle([&] { state->IsBusy = false; });
        // The size is read at each step, so a subscriber added during the dispatch is called in
        // the same pass.
        for (std::size_t i = 0; i < state->Subscribers.size(); ++i) {
            // The copy keeps the subscriber alive through `OnChanged`, even if it unsubscribes
            // itself there.
            if (const auto subscriber = state->Subscribers[i]) {
                subscriber->OnChanged();
            }
        }
    }
    state->Compact();
}

void Dispatcher::Release(std::string_view context) {
    const auto state = _state;
    if (!state) {
        return;
    }
    for (std::size_t i = 0; i < state->Subscribers.size(); ++i) {
        if (const auto subscriber = state->Subscribers[i]) {
            Engine::Log::Warning(
                fmt::format("Subscription at '{}' is leaked with '{}'", context, subscriber->ToString()));
        }
    }
    // The cut leaves the count alone, so it is set to 0 afterwards, while the monitor is still
    // attached to hear of it.
    state->CutSubscriptions();
    if (state->AliveCount != 0) {
        state->SetAliveCount(0);
    }
    state->Monitor = nullptr;
}

void Dispatcher::SetMonitor(IDispatcherMonitor* monitor) {
    EnsureState().Monitor = monitor;
}

bool Dispatcher::IsBusy() const {
    return _state && _state->IsBusy;
}

DispatchersPool& DispatchersPool::Shared() {
    static Immortal<DispatchersPool> pool;
    return *pool;
}

Dispatcher DispatchersPool::Retain() {
    if (_freeDispatchers.empty()) {
        // A new dispatcher has no state until someone subscribes or sets a monitor.
        return {};
    }
    auto dispatcher = std::move(_freeDispatchers.back());
    _freeDispatchers.pop_back();
    return dispatcher;
}

void DispatchersPool::Release(Dispatcher dispatcher, std::string_view context) {
    dispatcher.Release(context);
    // The dispatch that is running would go on to call the next owner's subscribers.
    if (!dispatcher.IsBusy()) {
        // A busy dispatcher is instead destroyed with the parameter.
        _freeDispatchers.push_back(std::move(dispatcher));
    }
}

DispatchLock::~DispatchLock() {
    // `Dispose` can rethrow a subscriber's exception, and one that leaves a destructor ends the
    // program.
    RunGuarded([this] { Dispose(); });
}

void DispatchLock::Dispose() {
    // Moving the handler out makes a second call do nothing, including the destructor's after an
    // explicit `Dispose`.
    if (const auto handler = std::move(_handler)) {
        handler->Dispose();
    }
}

DispatchHandler::DispatchHandler(int dispatchersCount)
    : _entries(ArrayPools<Entry>::Shared().Retain(dispatchersCount)) {
    for (auto& entry : _entries) {
        entry.Signal = DispatchersPool::Shared().Retain();
    }
}

Subscription DispatchHandler::Subscribe(int index, Subscriber subscriber) {
    return _isCleared ? Subscription() : ElementAt(_entries, index).Signal.Subscribe(std::move(subscriber));
}

void DispatchHandler::Dispatch(int index) {
    if (_isCleared) {
        return;
    }
    auto& entry = ElementAt(_entries, index);
    if (_isLocked) {
        // Repeated changes merge: three dispatches of one index under the lock leave one flag, and
        // so one signal when it is flushed.
        entry.IsDirty = true;
    } else {
        entry.Signal.Dispatch();
    }
}

DispatchLock DispatchHandler::Lock() {
    if (_isLocked) {
        throw InvalidOperationException("Dispatching already locked");
    }
    _isLocked = true;
    // The lock shares ownership, so the handler must itself be held by a `std::shared_ptr`.
    return DispatchLock(shared_from_this());
}

void DispatchHandler::Dispose() {
    if (!_isLocked) {
        throw Exception("Dispatching already unlocked");
    }

    const auto keepAlive = shared_from_this();
    std::exception_ptr failure;
    const auto flush = [&] {
        for (std::size_t i = 0; i < _entries.size(); ++i) {
            try {
                // The flag is cleared before the dispatch, so a subscriber that changes the same
                // index again marks it for the next pass.
                if (std::exchange(_entries[i].IsDirty, false)) {
                    _entries[i].Signal.Dispatch();
                }
            } catch (...) {
                // Only the first failure is kept, and the other entries still get their signal.
                failure = failure ? failure : std::current_exception();
            }
        }
    };
    // This pass runs locked. If the subscriber of index 2 dispatches index 3, this pass still
    // reaches it; if it dispatches index 0, that waits for the second pass.
    flush();
    // The second pass runs unlocked, so subscribers that feed each other fail as a nested dispatch and cannot hang.
    _isLocked = false;
    flush();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void DispatchHandler::Clear(std::string_view context) {
    // Set before anything is released, so calls to `Subscribe` or `Dispatch` made meanwhile have
    // no effect.
    _isCleared = true;
    // Emptying the member first ends a flush in progress and leaves a second `Clear` nothing to
    // release.
    auto entries = std::exchange(_entries, {});
    for (auto& entry : entries) {
        DispatchersPool::Shared().Release(std::move(entry.Signal), context);
    }
    ArrayPools<Entry>::Shared().Release(std::move(entries));
}

}  // namespace Korvath::Bindings
