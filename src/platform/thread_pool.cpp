/*
 * Runs posted jobs on workers that are started on demand, and other jobs on threads of their own,
 * until a drain joins them all. `_mutex` guards the queue, both thread lists and the idle count.
 * It is released while a job runs, so a job may post or start others.
 */
#include "platform/thread_pool.h"

#include "platform/immortal.h"
#include "platform/unhandled.h"

namespace Korvath {

ThreadPool& ThreadPool::Shared() {
    static Immortal<ThreadPool> pool;
    return *pool;
}

void ThreadPool::Post(std::function<void()> job) {
    const std::lock_guard lock(_mutex);
    _jobs.push_back(std::move(job));
    // A woken thread counts as idle until it has the lock again, so the queue's length is
    // compared: with one idle thread, a second quick post starts another.
    if (_jobs.size() > _idleThreads && _threads.size() < _maxThreads) {
        _threads.emplace_back(&ThreadPool::Work, this);
    }
    _wake.notify_one();
}

void ThreadPool::StartThread(std::function<void()> job) {
    auto isDone = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([job = std::move(job), isDone]() mutable {
        RunGuarded(job);
        // Destroys what the job captured before the flag says that only the return is left.
        job = nullptr;
        *isDone = true;
    });
    const std::lock_guard lock(_mutex);
    JoinFinishedOwnThreads();
    _ownThreads.push_back({std::move(thread), std::move(isDone)});
}

void ThreadPool::JoinFinishedOwnThreads() {
    // A finished thread has only its return left, so joining it under the lock is brief.
    std::erase_if(_ownThreads, [](OwnThread& own) {
        if (!*own.IsDone) {
            return false;
        }
        own.Thread.join();
        return true;
    });
}

void ThreadPool::Drain() {
    const std::lock_guard onlyDrainer(_drainMutex);
    std::unique_lock lock(_mutex);
    _isDraining = true;
    _wake.notify_all();
    // The joins run unlocked because workers need the mutex to finish. Jobs may start more threads
    // meanwhile, hence the loop.
    while (!_threads.empty() || !_ownThreads.empty()) {
        auto threads = std::exchange(_threads, {});
        auto ownThreads = std::exchange(_ownThreads, {});
        lock.unlock();
        for (auto& thread : threads) {
            thread.join();
        }
        for (auto& own : ownThreads) {
            own.Thread.join();
        }
        lock.lock();
    }
    _isDraining = false;
}

void ThreadPool::Work() {
    std::unique_lock lock(_mutex);
    while (true) {
        ++_idleThreads;
        _wake.wait(lock, [this] { return _isDraining || !_jobs.empty(); });
        --_idleThreads;
        // Tests the queue rather than `_isDraining`, so a draining worker leaves only when no job
        // waits.
        if (_jobs.empty()) {
            return;
        }
        auto job = std::move(_jobs.front());
        _jobs.pop_front();
        lock.unlock();
        RunGuarded(job);
        // Destroyed before the lock is taken again, since the destructors of its captures may call
        // `Post`.
        job = nullptr;
        lock.lock();
    }
}

}  // namespace Korvath
