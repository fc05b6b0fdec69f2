/*
 * Passes queued requests to one worker thread, which starts each when processing is not paused and
 * a place is free. `Work` waits on the monitor, moves a request from the queue into `Active` and
 * hands it to `Start`; the place is freed on completion, on cancelling or by `ReleaseSlot`.
 * Additions to the queue and changes of the limits go through `Monitor::Update`, so the worker
 * cannot miss one.
 */
#include "resources/resource_system.h"

#include <condition_variable>
#include <unordered_set>

#include <fmt/core.h>

#include "platform/unhandled.h"

namespace Korvath::Resources {

struct ResourceSystem::Monitor {
    std::mutex Mutex;
    std::condition_variable Wake;
    std::unordered_set<std::shared_ptr<ResourceRequest>> Active;
    std::uint32_t MaxRequestsCount = 0;
    bool IsPaused = false;
    bool IsDisposed = false;

    // Changes under the lock, then wakes the worker. One wake is enough, as only `Work` waits on
    // it.
    template <typename Change>
    void Update(Change change) {
        const std::lock_guard lock(Mutex);
        change();
        Wake.notify_one();
    }
};

ResourceSystem& ResourceProvider::System() const {
    return _system ? *_system : throw InvalidOperationException("The provider is not bound to a resource system.");
}

ResourceSystem::ResourceSystem(std::uint32_t maxRequestsCount) : _monitor(std::make_shared<Monitor>()) {
    _monitor->MaxRequestsCount = maxRequestsCount;
    _worker = std::thread(&ResourceSystem::Work, this);
}

ResourceSystem::~ResourceSystem() {
    RunGuarded([this] { Dispose(); });
    for (const auto& [key, binding] : _providers) {
        // Others may still hold a provider; without this it would keep a pointer to a destroyed
        // system.
        binding.Provider->SetSystem(nullptr);
    }
}

void ResourceSystem::AddRequest(std::shared_ptr<ResourceRequest> request) {
    _monitor->Update([&] { _queue.Enqueue(std::move(request)); });
}

void ResourceSystem::ReleaseSlot(const std::shared_ptr<ResourceRequest>& request) {
    _monitor->Update([&] { _monitor->Active.erase(request); });
}

std::uint32_t ResourceSystem::MaxRequestsCount() const {
    const std::lock_guard lock(_monitor->Mutex);
    return _monitor->MaxRequestsCount;
}

void ResourceSystem::SetMaxRequestsCount(std::uint32_t count) {
    _monitor->Update([&] { _monitor->MaxRequestsCount = count; });
}

bool ResourceSystem::IsQueueProcessingPaused() const {
    const std::lock_guard lock(_monitor->Mutex);
    return _monitor->IsPaused;
}

void ResourceSystem::PauseQueueProcessing() {
    _monitor->Update([this] { _monitor->IsPaused = true; });
}

void ResourceSystem::ResumeQueueProcessing() {
    _monitor->Update([this] { _monitor->IsPaused = false; });
}

int ResourceSystem::ActiveRequestsCount() const {
    const std::lock_guard lock(_monitor->Mutex);
    return static_cast<int>(_monitor->Active.size());
}

std::string ResourceSystem::DumpState() const {
    auto text = fmt::format("ResourceSystem. ActiveLoadings: {}; MaxRequestsCout: {}, Queue: {}\n",
                            ActiveRequestsCount(), MaxRequestsCount(), QueuedRequestsCount());
    for (const auto& [key, binding] : _providers) {
        text += fmt::format("[{}]: {}\n", ShortTypeName(binding.Name), binding.Provider->ToString());
    }
    return text;
}

void ResourceSystem::Dispose() {
    // A joined worker is no longer joinable, so a second call, such as the destructor's, does
    // nothing.
    if (!_worker.joinable()) {
        return;
    }
    _monitor->Update([this] { _monitor->IsDisposed = true; });
    _worker.join();
    _queue.Dispose();
    // The active requests are swapped out and let go at the end of the method, so that none is
    // destroyed while the mutex is held.
    decltype(Monitor::Active) forgotten;
    _monitor->Update([&] { forgotten.swap(_monitor->Active); });
    for (const auto& [key, binding] : _providers) {
        binding.Provider->Dispose();
    }
}

void ResourceSystem::Bind(std::shared_ptr<ResourceProvider> provider) {
    provider->SetSystem(this);
    const auto& bound = *provider;
    const std::type_index type = typeid(bound);
    _providers.Set(type, {provider->ProviderTypeName(), std::move(provider)});
}

ResourceProvider& ResourceSystem::Find(std::type_index type, std::string_view name) const {
    const auto* binding = _providers.Find(type);
    if (!binding) {
        throw Exception(fmt::format("'{}' not binded to resource system", ShortTypeName(name)));
    }
    return *binding->Provider;
}

void ResourceSystem::Work() {
    auto& monitor = *_monitor;
    while (true) {
        std::unique_lock lock(monitor.Mutex);
        // With a limit of 2 and two active requests, a third stays queued until a place is freed
        // and the size falls to 1. Lowering the limit stops nothing that runs; a limit of 0 starts
        // nothing.
        monitor.Wake.wait(lock, [&] {
            return monitor.IsDisposed ||
                   (!monitor.IsPaused && _queue.Count() > 0 && monitor.Active.size() < monitor.MaxRequestsCount);
        });
        if (monitor.IsDisposed) {
            return;
        }
        if (const auto request = _queue.Dequeue()) {
            monitor.Active.insert(request);
            // `Start` and the handlers it subscribes lock the same mutex, so it must be free by
            // then.
            lock.unlock();
            RunGuarded([&] { Start(request); });
        }
    }
}

void ResourceSystem::Start(const std::shared_ptr<ResourceRequest>& request) {
    // Holds the request weakly, since the request's own events hold this handler. `ended` outlives
    // the update, so erasing the entry never destroys the request under the lock. A second call
    // finds nothing to erase.
    const auto freeSlot = [monitor = _monitor, weak = std::weak_ptr(request)] {
        const auto ended = weak.lock();
        monitor->Update([&] { monitor->Active.erase(ended); });
    };
    request->Completed().Subscribe(freeSlot).Detach();
    request->Canceled().Subscribe(freeSlot).Detach();
    // It may have ended between leaving the queue and here, when nobody listened.
    if (request->IsCanceled() || request->IsFinished()) {
        return freeSlot();
    }
    try {
        request->ProcessRequest();
    } catch (...) {
        // A finished request takes no further error, so the exception goes on to `RunGuarded`.
        // Otherwise completing it with the error answers the caller and frees the place.
        if (request->IsFinished()) {
            throw;
        }
        request->Complete(std::current_exception());
    }
}

}  // namespace Korvath::Resources
