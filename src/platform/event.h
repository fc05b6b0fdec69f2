#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/disposable.h"

namespace Korvath {

namespace Detail {

/// The untyped core of `Event`. The list is replaced on change, so raising takes no copy and holds no lock.
class HandlerList {
public:
    struct Handler {
        std::atomic<bool> IsActive = true;
    };
    using Snapshot = std::shared_ptr<const std::vector<std::shared_ptr<Handler>>>;

    HandlerList();
    HandlerList(const HandlerList&) = delete;
    HandlerList& operator=(const HandlerList&) = delete;
    ~HandlerList();

    Subscription Add(std::shared_ptr<Handler> handler);
    void Clear();
    /// Null when there are no handlers.
    [[nodiscard]] Snapshot Current() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

}  // namespace Detail

/// Calls its handlers in the order of subscription, on the thread that raises it. Any thread may use it.
///
/// A handler added during a raise waits for the next; one removed is not called any more, though a call that another
/// thread has already begun runs to its end. A handler may destroy the event.
template <typename... Args>
class Event {
public:
    Subscription Subscribe(std::function<void(Args...)> action) {
        auto handler = std::make_shared<Handler>();
        handler->Action = std::move(action);
        return _handlers.Add(std::move(handler));
    }

    /// A handler that throws ends the raise.
    void Raise(Args... args) const {
        ForEach([&](const auto& action) { action(args...); });
    }

    /// Hands each handler to `visit`, for callers that guard every call by itself.
    template <typename Visit>
    void ForEach(Visit visit) const {
        if (const auto handlers = _handlers.Current()) {
            for (const auto& handler : *handlers) {
                if (handler->IsActive) {
                    visit(static_cast<const Handler&>(*handler).Action);
                }
            }
        }
    }

    [[nodiscard]] bool HasSubscribers() const { return _handlers.Current() != nullptr; }
    void Clear() { _handlers.Clear(); }

private:
    struct Handler : Detail::HandlerList::Handler {
        std::function<void(Args...)> Action;
    };

    Detail::HandlerList _handlers;
};

}  // namespace Korvath
