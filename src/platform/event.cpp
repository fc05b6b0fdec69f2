#include "platform/event.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace Korvath::Detail {

/// A list once published is never changed, for a raise may be walking it. One that nobody holds any more is kept,
/// emptied, to be the next: an event that its handlers join and leave one at a time, as most do, then allocates no
/// list at all.
struct HandlerList::State {
    using List = std::vector<std::shared_ptr<Handler>>;

    std::mutex Mutex;
    Snapshot Handlers;
    std::shared_ptr<List> Spare;

    /// Each returns the old list, to be passed to `Recycle` outside the lock.
    Snapshot Add(const std::shared_ptr<Handler>& handler) {
        const std::lock_guard lock(Mutex);
        auto next = Spare ? std::move(Spare) : std::make_shared<List>();
        if (Handlers) {
            next->assign(Handlers->begin(), Handlers->end());
        }
        next->push_back(handler);
        return std::exchange(Handlers, std::move(next));
    }

    Snapshot Remove(const std::shared_ptr<Handler>& handler) {
        const std::lock_guard lock(Mutex);
        if (!Handlers || std::ranges::find(*Handlers, handler) == Handlers->end()) {
            return nullptr;
        }
        if (Handlers->size() == 1) {
            return std::exchange(Handlers, nullptr);
        }
        auto next = Spare ? std::move(Spare) : std::make_shared<List>();
        next->reserve(Handlers->size() - 1);
        std::ranges::remove_copy(*Handlers, std::back_inserter(*next), handler);
        return std::exchange(Handlers, std::move(next));
    }

    Snapshot Clear() {
        const std::lock_guard lock(Mutex);
        if (Handlers) {
            for (const auto& handler : *Handlers) {
                handler->IsActive = false;
            }
        }
        return std::exchange(Handlers, nullptr);
    }

    /// Destroys the handlers that only `old` held, outside the lock, for their captures may unsubscribe, and keeps the
    /// emptied list if no raise holds it.
    void Recycle(Snapshot old) {
        if (!old || old.use_count() != 1) {
            return;
        }
        // The last raise to let go of the list has finished reading it.
        std::atomic_thread_fence(std::memory_order_acquire);
        // Every list is made mutable here and only published as const.
        auto list = std::const_pointer_cast<List>(std::move(old));
        list->clear();
        const std::lock_guard lock(Mutex);
        if (!Spare) {
            Spare = std::move(list);
        }
    }
};

HandlerList::HandlerList() : _state(std::make_shared<State>()) {}

HandlerList::~HandlerList() {
    Clear();
}

Subscription HandlerList::Add(std::shared_ptr<Handler> handler) {
    _state->Recycle(_state->Add(handler));
    return Subscription([weakState = std::weak_ptr(_state), weakHandler = std::weak_ptr(handler)] {
        const auto state = weakState.lock();
        const auto removed = weakHandler.lock();
        if (state && removed) {
            removed->IsActive = false;
            state->Recycle(state->Remove(removed));
        }
    });
}

void HandlerList::Clear() {
    _state->Recycle(_state->Clear());
}

HandlerList::Snapshot HandlerList::Current() const {
    const std::lock_guard lock(_state->Mutex);
    return _state->Handlers;
}

}  // namespace Korvath::Detail
