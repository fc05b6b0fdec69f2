#include "platform/event.h"

namespace Korvath::Detail {

struct HandlerList::State {
    std::mutex Mutex;
    Snapshot Handlers;

    /// Returns the old list, so that handlers are destroyed outside the lock: their captures may unsubscribe.
    template <typename Edit>
    Snapshot Replace(Edit edit) {
        const std::lock_guard lock(Mutex);
        auto next = Handlers ? *Handlers : std::vector<std::shared_ptr<Handler>>();
        edit(next);
        return std::exchange(Handlers, next.empty() ? nullptr : std::make_shared<decltype(next)>(std::move(next)));
    }
};

HandlerList::HandlerList() : _state(std::make_shared<State>()) {}

HandlerList::~HandlerList() {
    Clear();
}

Subscription HandlerList::Add(std::shared_ptr<Handler> handler) {
    _state->Replace([&](auto& handlers) { handlers.push_back(handler); });
    return Subscription([weakState = std::weak_ptr(_state), weakHandler = std::weak_ptr(handler)] {
        const auto state = weakState.lock();
        const auto removed = weakHandler.lock();
        if (state && removed) {
            removed->IsActive = false;
            state->Replace([&](auto& handlers) { std::erase(handlers, removed); });
        }
    });
}

void HandlerList::Clear() {
    _state->Replace([](auto& handlers) {
        for (const auto& handler : handlers) {
            handler->IsActive = false;
        }
        handlers.clear();
    });
}

HandlerList::Snapshot HandlerList::Current() const {
    const std::lock_guard lock(_state->Mutex);
    return _state->Handlers;
}

}  // namespace Korvath::Detail
