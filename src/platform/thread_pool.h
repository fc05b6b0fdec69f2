#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Korvath {

/// Runs jobs in the background. It starts a thread whenever all are busy, up to a limit, so a job may block.
class ThreadPool {
public:
    static constexpr std::size_t DefaultMaxThreads = 64;

    explicit ThreadPool(std::size_t maxThreads = DefaultMaxThreads) : _maxThreads(maxThreads) {}
    ~ThreadPool() { Drain(); }

    /// The pool of the process. Whoever owns `main` drains it before returning.
    static ThreadPool& Shared();

    /// A job's failure is reported as unhandled.
    void Post(std::function<void()> job);
    /// Runs the job on a thread of its own, started now however busy the pool is. The pool owns and joins it.
    void StartThread(std::function<void()> job);

    /// Runs every job, also those that jobs post, and joins the threads. The pool can be used again afterwards.
    void Drain();

private:
    struct OwnThread {
        std::thread Thread;
        std::shared_ptr<std::atomic<bool>> IsDone;
    };

    void Work();
    void JoinFinishedOwnThreads();

    const std::size_t _maxThreads;
    std::mutex _drainMutex;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    std::vector<std::thread> _threads;
    std::vector<OwnThread> _ownThreads;
    std::size_t _idleThreads = 0;
    bool _isDraining = false;
};

}  // namespace Korvath
