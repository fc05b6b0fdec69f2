#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace Korvath {

/// Runs jobs in the background. It starts a thread whenever all are busy, up to a limit, so a job may block.
class ThreadPool {
public:
    explicit ThreadPool(std::size_t maxThreads = 64) : _maxThreads(maxThreads) {}
    ~ThreadPool() { Drain(); }

    /// The pool of the process. Whoever owns `main` drains it before returning.
    static ThreadPool& Shared();

    /// A job's failure is reported as unhandled.
    void Post(std::function<void()> job);

    /// Runs every job, also those that jobs post, and joins the threads. The pool can be used again afterwards.
    void Drain();

private:
    void Work();

    const std::size_t _maxThreads;
    std::mutex _drainMutex;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _jobs;
    std::vector<std::thread> _threads;
    std::size_t _idleThreads = 0;
    bool _isDraining = false;
};

}  // namespace Korvath
