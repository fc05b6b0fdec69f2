#include "resources/request_queue.h"

#include <algorithm>

namespace Korvath::Resources {

struct RequestQueue::State {
    struct QueueItem {
        std::shared_ptr<ResourceRequest> Request;
        std::uint64_t Order;
        /// As of the last sort, which must see values that hold still.
        RequestPriority Priority;
        Subscription PriorityListener;
        Subscription CancelListener;
    };

    std::mutex Mutex;
    /// Once sorted, the next to leave is the last.
    std::vector<QueueItem> Items;
    std::uint64_t LastOrder = 0;
    bool NeedsSort = false;

    void Sort() {
        for (auto& item : Items) {
            item.Priority = item.Request->Priority();
        }
        std::ranges::sort(Items, {}, [](const auto& item) { return std::pair(item.Priority, ~item.Order); });
    }

    void Remove(std::uint64_t order) {
        QueueItem removed{};
        const std::lock_guard lock(Mutex);
        if (const auto found = std::ranges::find(Items, order, &QueueItem::Order); found != Items.end()) {
            removed = std::move(*found);
            Items.erase(found);
        }
    }
};

RequestQueue::RequestQueue() : _state(std::make_shared<State>()) {}

RequestQueue::~RequestQueue() {
    Dispose();
}

void RequestQueue::Enqueue(std::shared_ptr<ResourceRequest> request) {
    const std::lock_guard lock(_state->Mutex);
    State::QueueItem item{};
    item.Order = ++_state->LastOrder;
    item.PriorityListener = request->PriorityChanged().Subscribe([state = _state](RequestPriority) {
        const std::lock_guard listenerLock(state->Mutex);
        state->NeedsSort = true;
    });
    item.CancelListener = request->Canceled().Subscribe([state = _state, order = item.Order] { state->Remove(order); });
    item.Request = std::move(request);
    _state->Items.push_back(std::move(item));
    _state->NeedsSort = true;
}

std::shared_ptr<ResourceRequest> RequestQueue::Dequeue() {
    const std::lock_guard lock(_state->Mutex);
    if (_state->Items.empty()) {
        return nullptr;
    }
    if (std::exchange(_state->NeedsSort, false)) {
        _state->Sort();
    }
    auto request = _state->Items.back().Request;
    _state->Items.pop_back();
    return request;
}

int RequestQueue::Count() const {
    const std::lock_guard lock(_state->Mutex);
    return static_cast<int>(_state->Items.size());
}

void RequestQueue::Dispose() {
    decltype(State::Items) dropped;
    const std::lock_guard lock(_state->Mutex);
    dropped.swap(_state->Items);
}

}  // namespace Korvath::Resources
