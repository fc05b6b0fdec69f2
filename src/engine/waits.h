#pragma once

#include <functional>
#include <vector>

#include "platform/cancellation.h"
#include "platform/date_time.h"
#include "platform/task.h"

namespace Korvath::Engine {

class WaitQueue;

/// Something to `co_await` on the main thread. It resumes in a later pass of the frame loop, where a cancelled token
/// makes it throw `OperationCanceledException`. Waiting allocates nothing.
struct [[nodiscard]] FrameWait {
    enum class Kind { ScaledTime, UnscaledTime, EndOfFrame };

    Kind Until = Kind::UnscaledTime;
    TimeSpan Length;
    CancellationToken Token;

    bool await_ready() const { return Token.IsCancellationRequested(); }
    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> frame) const {
        // Without an engine this throws while the task still runs, before it is marked as waiting.
        auto& queue = Queue();
        auto wait = *this;
        Enqueue(queue, std::move(wait), Continuation::Suspend(frame));
    }
    void await_resume() const { Token.ThrowIfCancellationRequested(); }

private:
    static WaitQueue& Queue();
    static void Enqueue(WaitQueue& queue, FrameWait wait, Continuation continuation);
};

/// Resumes after the next frame's update.
FrameWait NextFrame(CancellationToken token = {});
/// Resumes once the frame has been drawn.
FrameWait EndOfFrame(CancellationToken token = {});
/// Waits in game time, which the time scale speeds up and pauses. Takes at least a frame.
FrameWait Delay(TimeSpan length, CancellationToken token = {});
FrameWait DelayRealtime(TimeSpan length, CancellationToken token = {});
/// Tests the condition now, and then once a frame.
Task<> WaitUntil(std::function<bool()> condition, CancellationToken token = {});

/// The tasks that wait for the frame loop.
class WaitQueue {
public:
    void Add(FrameWait wait, Continuation continuation);
    void ResumeAfterUpdate() { ResumeDue(_afterUpdate); }
    void ResumeAtEndOfFrame() { ResumeDue(_atEndOfFrame); }

private:
    struct Entry {
        FrameWait Wait;
        Continuation Waiter;
        std::int64_t StartFrame;
        TimeSpan StartTime;

        [[nodiscard]] bool IsDue() const;
    };

    void ResumeDue(std::vector<Entry>& entries);

    std::vector<Entry> _afterUpdate;
    std::vector<Entry> _atEndOfFrame;
    std::vector<Continuation> _due;
};

}  // namespace Korvath::Engine
