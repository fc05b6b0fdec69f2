#pragma once

#include <condition_variable>
#include <functional>
#include <thread>

#include "engine/java/concurrent_queue.h"

namespace Korvath::Engine {

/// A thread that runs posted actions in order, attached to the Java side. A failure is logged and the rest go on.
/// Any thread may post, also before the start, and never waits for an action.
class JavaThread {
public:
    enum class Attachment { PerBatch, UntilPaused };

    JavaThread(std::string name, Attachment attachment) : _name(std::move(name)), _attachment(attachment) {}
    ~JavaThread() { Stop(); }

    /// The full name of the calling thread; empty unless it is one of these.
    [[nodiscard]] static std::string_view CurrentName();

    /// Does nothing the second time, and after `Stop`.
    void Start();
    /// Runs what is queued, even when paused, for two seconds at most; then joins.
    void Stop();

    /// An empty action is ignored.
    void Post(std::function<void()> action);
    /// Queues a pause and then the action: once the batch that reaches them has ended, the thread takes no more work.
    void PostPause(std::function<void()> action);
    /// Takes effect at once, and also undoes the pauses that are still queued.
    void Resume();

private:
    void Run();
    void RunBatch();

    const std::string _name;
    const Attachment _attachment;
    ConcurrentQueue<std::function<void()>> _actions;

    std::mutex _mutex;
    std::condition_variable _wake;
    bool _isPaused = false;
    std::uint64_t _resumeCount = 0;
    /// Set by `Stop`.
    std::optional<std::chrono::steady_clock::time_point> _deadline;
    std::thread _thread;
};

}  // namespace Korvath::Engine
