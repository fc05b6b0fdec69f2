#pragma once

#include <functional>
#include <vector>

namespace Korvath {

/// Makes the constructing thread the one on which tasks resume. The engine owns one; a process has at most one.
class MainThread {
public:
    MainThread();
    MainThread(const MainThread&) = delete;
    MainThread& operator=(const MainThread&) = delete;
    /// Drops what is still queued.
    ~MainThread();

    [[nodiscard]] static bool IsCurrent();

    /// Queues an action from any thread. False, and nothing runs, when there is no main thread.
    static bool Post(std::function<void()> action);

    /// Runs the action now if this is the main thread or there is none, and queues it otherwise.
    static void Dispatch(std::function<void()> action);

    /// Runs what was queued before the call, in order. Failures are reported as unhandled.
    void RunPending();
};

}  // namespace Korvath
