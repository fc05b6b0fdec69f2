#pragma once

#include <thread>
#include <typeindex>

#include "platform/ordered_map.h"
#include "platform/type_name.h"
#include "resources/request_queue.h"

namespace Korvath::Resources {

class ResourceSystem;

/// Makes requests of one kind. A derived type declares a `TypeName`.
class ResourceProvider {
public:
    virtual ~ResourceProvider() = default;

    /// The `TypeName` of its own class, whatever it is held as.
    [[nodiscard]] virtual std::string_view ProviderTypeName() const = 0;

    virtual void Dispose() {}
    [[nodiscard]] virtual std::string ToString() const = 0;

    /// Throws `InvalidOperationException` while it is not bound.
    [[nodiscard]] ResourceSystem& System() const;
    /// Done by `ResourceSystem::Bind`, and by a provider for those that it wraps.
    virtual void SetSystem(ResourceSystem* system) { _system = system; }

private:
    ResourceSystem* _system = nullptr;
};

/// Holds the providers, and starts their requests on one worker thread, no more than a limit at a time.
class ResourceSystem final : public IDisposable {
public:
    explicit ResourceSystem(std::uint32_t maxRequestsCount);
    ~ResourceSystem() override;

    /// Under exactly the class that it is, in place of another of that class, however it is held. Bind all providers
    /// before the first request.
    void Bind(std::shared_ptr<ResourceProvider> provider);

    /// The one bound under exactly `T`, not one of a class derived from it.
    template <NamedType T>
    [[nodiscard]] T& GetResourceProvider() const {
        return static_cast<T&>(Find(typeid(T), T::TypeName));
    }

    /// For providers.
    void AddRequest(std::shared_ptr<ResourceRequest> request);
    /// For a started request whose work waits for requests of its own: frees its place at once, so that they never
    /// wait for it. It stays in progress until it completes.
    void ReleaseSlot(const std::shared_ptr<ResourceRequest>& request);

    [[nodiscard]] std::uint32_t MaxRequestsCount() const;
    void SetMaxRequestsCount(std::uint32_t count);
    [[nodiscard]] bool IsQueueProcessingPaused() const;
    void PauseQueueProcessing();
    void ResumeQueueProcessing();

    [[nodiscard]] int ActiveRequestsCount() const;
    [[nodiscard]] int QueuedRequestsCount() const { return _queue.Count(); }
    [[nodiscard]] std::string DumpState() const;

    /// Joins the worker, drops the waiting requests unanswered, and disposes the providers.
    void Dispose() override;

private:
    struct Monitor;
    struct Binding {
        std::string_view Name;
        std::shared_ptr<ResourceProvider> Provider;
    };

    [[nodiscard]] ResourceProvider& Find(std::type_index type, std::string_view name) const;
    void Work();
    void Start(const std::shared_ptr<ResourceRequest>& request);

    OrderedMap<std::type_index, Binding> _providers;
    RequestQueue _queue;
    /// Shared with active requests, which may end after the system has.
    std::shared_ptr<Monitor> _monitor;
    std::thread _worker;
};

}  // namespace Korvath::Resources
