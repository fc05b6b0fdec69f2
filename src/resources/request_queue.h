#pragma once

#include "resources/resource_request.h"

namespace Korvath::Resources {

/// Waiting requests: the highest priority first, and among equals the oldest. A cancelled one leaves at once.
/// Any thread may use it.
class RequestQueue {
public:
    RequestQueue();
    ~RequestQueue();

    void Enqueue(std::shared_ptr<ResourceRequest> request);
    /// Null when it is empty.
    [[nodiscard]] std::shared_ptr<ResourceRequest> Dequeue();
    [[nodiscard]] int Count() const;
    /// Drops the requests without answering them.
    void Dispose();

private:
    struct State;
    /// Shared with the requests' listeners, which another thread may be running.
    std::shared_ptr<State> _state;
};

}  // namespace Korvath::Resources
