/*
 * Carries a cancellation from a source to the callbacks registered on its tokens. Source and
 * tokens share one `State`, whose flag goes from false to true once and never back. A linked
 * source registers a callback with each parent token that cancels its own state.
 */
#include "platform/cancellation.h"

#include "platform/errors.h"
#include "platform/unhandled.h"

namespace Korvath {

struct CancellationToken::State {
    std::mutex Mutex;
    // Atomic because `IsCancellationRequested` reads it without the mutex.
    std::atomic<bool> IsCancelled = false;
    Event<> Cancelled;
    // Holds the subscriptions to the parent tokens for as long as the linked state lives.
    std::vector<Subscription> Links;

    void Cancel() {
        // The lock ends with this statement, so callbacks run without it and may use the token
        // themselves. Only the first caller gets past the exchange.
        if (const std::lock_guard lock(Mutex); IsCancelled.exchange(true)) {
            return;
        }
        Cancelled.ForEach([](const auto& action) { RunGuarded(action); });
        Cancelled.Clear();
    }
};

bool CancellationToken::IsCancellationRequested() const {
    return _state && _state->IsCancelled;
}

void CancellationToken::ThrowIfCancellationRequested() const {
    if (IsCancellationRequested()) {
        throw OperationCanceledException();
    }
}

Subscription CancellationToken::Register(std::function<void()> action) const {
    if (!_state) {
        return {};
    }
    // Testing and subscribing under one lock leaves no gap in which `Cancel` could set the flag
    // and miss the action.
    if (const std::lock_guard lock(_state->Mutex); !_state->IsCancelled) {
        return _state->Cancelled.Subscribe(std::move(action));
    }
    action();
    return {};
}

CancellationTokenSource::CancellationTokenSource() {
    _token._state = std::make_shared<CancellationToken::State>();
}

CancellationTokenSource CancellationTokenSource::Linked(const CancellationToken& first,
                                                        const CancellationToken& second) {
    CancellationTokenSource source;
    const auto& state = source._token._state;
    for (const auto& token : {first, second}) {
        // The weak pointer keeps a long-lived parent from holding the linked state alive. A parent
        // that is already cancelled runs this at once.
        state->Links.push_back(token.Register([weak = std::weak_ptr(state)] {
            if (const auto linked = weak.lock()) {
                linked->Cancel();
            }
        }));
    }
    return source;
}

void CancellationTokenSource::Cancel() const {
    // A callback may destroy this source.
    const auto state = _token._state;
    state->Cancel();
}

}  // namespace Korvath
