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
    if (_jobs.size() > _idleThreads && _threads.size() < _maxThreads) {
        _threads.emplace_back(&ThreadPool::Work, this);
    }
    _wake.notify_one();
}

void ThreadPool::Drain() {
    const std::lock_guard onlyDrainer(_drainMutex);
    std::unique_lock lock(_mutex);
    _isDraining = true;
    _wake.notify_all();
    while (!_threads.empty()) {
        auto threads = std::exchange(_threads, {});
        lock.unlock();
        for (auto& thread : threads) {
            thread.join();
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
        if (_jobs.empty()) {
            return;
        }
        auto job = std::move(_jobs.front());
        _jobs.pop_front();
        lock.unlock();
        RunGuarded(job);
        job = nullptr;
        lock.lock();
    }
}

}  // namespace Korvath
