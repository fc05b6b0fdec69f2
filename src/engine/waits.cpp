/*
 * Parks coroutines until the frame loop comes round to them. Awaiting a `FrameWait` stores it with
 * its continuation in one of the queue's two lists, stamped with the current frame and clock, and
 * the pass for that list resumes what is due. A cancelled wait counts as due as well, and throws
 * when its task resumes.
 */
#include "engine/waits.h"

#include <cassert>

#include "engine/runtime.h"

namespace Korvath::Engine {
namespace {

TimeSpan NowFor(const FrameWait& wait) {
    return wait.Until == FrameWait::Kind::ScaledTime ? Time().ScaledTicks() : Time().UnscaledTicks();
}

}  // namespace

WaitQueue& FrameWait::Queue() {
    assert(MainThread::IsCurrent());
    return Runtime::Current().Waits();
}

void FrameWait::Enqueue(WaitQueue& queue, FrameWait wait, Continuation continuation) {
    queue.Add(std::move(wait), std::move(continuation));
}

FrameWait NextFrame(CancellationToken token) {
    return DelayRealtime({}, std::move(token));
}

FrameWait EndOfFrame(CancellationToken token) {
    return {.Until = FrameWait::Kind::EndOfFrame, .Token = std::move(token)};
}

FrameWait Delay(TimeSpan length, CancellationToken token) {
    return {FrameWait::Kind::ScaledTime, length, std::move(token)};
}

FrameWait DelayRealtime(TimeSpan length, CancellationToken token) {
    return {FrameWait::Kind::UnscaledTime, length, std::move(token)};
}

// A condition that already holds ends this at once, without a look at the token.
Task<> WaitUntil(std::function<bool()> condition, CancellationToken token) {
    while (!condition()) {
        co_await NextFrame(token);
    }
}

bool WaitQueue::Entry::IsDue() const {
    // The frame test makes even a zero length, as in `NextFrame`, last until a later frame.
    return Wait.Until == FrameWait::Kind::EndOfFrame || Wait.Token.IsCancellationRequested() ||
           (Time().FrameCount() > StartFrame && NowFor(Wait) - StartTime >= Wait.Length);
}

void WaitQueue::Add(FrameWait wait, Continuation continuation) {
    auto& entries = wait.Until == FrameWait::Kind::EndOfFrame ? _atEndOfFrame : _afterUpdate;
    // Which clock counts depends on `wait`, so it is read before the move.
    const auto now = NowFor(wait);
    entries.push_back({std::move(wait), std::move(continuation), Time().FrameCount(), now});
}

void WaitQueue::ResumeDue(std::vector<Entry>& entries) {
    // Resumed tasks add entries, so the due ones are set apart first.
    std::erase_if(entries, [this](const Entry& entry) {
        const bool isDue = entry.IsDue();
        if (isDue) {
            _due.push_back(entry.Waiter);
        }
        return isDue;
    });
    // `_due` serves both passes, so a resumed task must not start a pass itself.
    for (const auto& waiter : _due) {
        waiter.Resume();
    }
    _due.clear();
}

}  // namespace Korvath::Engine
