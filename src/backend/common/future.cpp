/*
 * Runs callbacks where the caller chose, and brings a future's callback together with its outcome.
 * Each side stores its part and then arrives, in either order, and the later one starts the
 * callback.
 */
#include "backend/common/future.h"

#include <fmt/core.h>

#include "platform/immortal.h"
#include "platform/thread_pool.h"

namespace Korvath::Backend {

IThreadPool& SystemThreadPool::Instance() {
    static Immortal<SystemThreadPool> instance;
    return *instance;
}

void SystemThreadPool::Schedule(std::function<void()> action) {
    ThreadPool::Shared().Post(std::move(action));
}

void Execute::Action(std::function<void()> action) const {
    switch (_place) {
        case Place::LastThread: return action();
        case Place::Pool: return SystemThreadPool::Instance().Schedule(std::move(action));
        case Place::NewThread: return ThreadPool::Shared().StartThread(std::move(action));
    }
}

namespace Detail {

void Rendezvous::SetCallback(Execute execute, std::function<void()> callback) {
    // Claimed before anything is stored, so a second caller throws without touching the first
    // callback.
    if (_hasCallback.exchange(true)) {
        throw FutureException("Can't set Future callback because it already in set.");
    }
    _execute = execute;
    _callback = std::move(callback);
    Arrive(Callback);
}

void Rendezvous::ClaimOutcome(FutureStatus status) {
    auto current = FutureStatus::Unknown;
    // On failure the exchange loads the status already there into `current`, which the message
    // then names.
    if (!_status.compare_exchange_strong(current, status)) {
        const auto name = [](FutureStatus of) { return of == FutureStatus::Success ? "Success" : "Fail"; };
        throw FutureException(
            fmt::format("Can't set Future to {} state because it already in {} state.", name(status), name(current)));
    }
}

void Rendezvous::PublishOutcome() {
    Arrive(Outcome);
}

void Rendezvous::Arrive(Side side) {
    // The first to arrive gets 0 and leaves; the second gets the other side's bit, 1 or 2, and
    // dispatches. Storing before this atomic step makes the first side's data visible to the
    // second.
    if (_arrived.fetch_or(side) != 0) {
        _execute.Action(std::exchange(_callback, nullptr));
    }
}

}  // namespace Detail
}  // namespace Korvath::Backend
