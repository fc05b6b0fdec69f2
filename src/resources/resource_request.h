#pragma once

#include <atomic>
#include <memory>

#include "common/responses.h"
#include "platform/enum_names.h"
#include "platform/event.h"
#include "platform/task.h"

namespace Korvath::Resources {

using Common::Failure;
using Common::ObjectResponse;
using Common::OnProgress;
using Common::OnResponse;
using Common::OnResponseOf;
using Common::SimpleResponse;

/// The answers of requests are built the same way as any other.
namespace RequestExtensions {
using Common::ResponseExtensions::Call;
}

KORVATH_ENUM(RequestPriority, Low, Medium, High, Critical);

/// `Default` is the provider's own mode; `Offline` never downloads.
KORVATH_ENUM(LoadMode, Default, Online, Offline);

/// A load that the resource system starts when its turn comes, and that ends in a callback, never in an exception.
/// It is shared: whoever works on it keeps it alive. Any thread may read its state.
class ResourceRequest : public std::enable_shared_from_this<ResourceRequest> {
public:
    /// `progress` may be empty.
    ResourceRequest(OnProgress progress, RequestPriority priority);
    virtual ~ResourceRequest() = default;

    /// Starts the work, on the worker thread. It is given the request, so that it need not own it.
    std::function<void(const std::shared_ptr<ResourceRequest>&)> ProcessAction;

    // All three are cleared on completion.
    [[nodiscard]] virtual Event<>& Completed() { return _completed; }
    [[nodiscard]] virtual Event<>& Canceled() { return _canceled; }
    [[nodiscard]] virtual Event<RequestPriority>& PriorityChanged() { return _priorityChanged; }

    /// Never empty.
    [[nodiscard]] virtual OnProgress Progress() const;
    virtual void SetProgress(OnProgress progress);
    [[nodiscard]] virtual RequestPriority Priority() const { return _priority; }
    virtual void SetPriority(RequestPriority priority);

    [[nodiscard]] virtual std::exception_ptr Error() const;
    [[nodiscard]] virtual bool IsCanceled() const { return _isCanceled; }
    [[nodiscard]] virtual bool IsInProgress() const { return _isInProgress; }
    [[nodiscard]] virtual bool IsFinished() const { return _isFinished; }
    [[nodiscard]] bool Success() const { return IsFinished() && !Error(); }
    [[nodiscard]] bool HasErrors() const { return static_cast<bool>(Error()); }
    /// The whole text of the error; empty without one.
    [[nodiscard]] std::string GetErrorMessage() const;
    [[nodiscard]] virtual std::string GetKey() const { return "Undefined"; }

    virtual void ProcessRequest();
    /// Frees its place in the queue. Work that has begun goes on, and may still complete it.
    virtual void Cancel();
    /// Sets the state, raises `Completed`, then answers the caller. A null error is a success. Only the first counts.
    virtual void Complete(std::exception_ptr error = nullptr);

    /// Ends in the first frame in which the request is finished; being cancelled is not enough.
    static Task<> Wait(std::shared_ptr<const ResourceRequest> request);

protected:
    /// Calls each handler of `Completed`; one that fails is logged, and the next still runs.
    virtual void OnComplete();
    virtual void OnCancel();
    virtual void OnPriorityChanged(RequestPriority priority);
    virtual void Respond() {}

private:
    Event<> _completed;
    Event<> _canceled;
    Event<RequestPriority> _priorityChanged;

    mutable std::mutex _mutex;
    OnProgress _progress;
    std::exception_ptr _error;
    std::atomic<RequestPriority> _priority;
    std::atomic<bool> _isCanceled = false;
    std::atomic<bool> _isInProgress = false;
    std::atomic<bool> _isFinished = false;
};

/// A request's wait and error text as free operations.
namespace ResourceRequestExtenstions {

[[nodiscard]] Task<> Wait(std::shared_ptr<const ResourceRequest> request);
[[nodiscard]] std::string GetErrorMessage(const ResourceRequest& request);

}  // namespace ResourceRequestExtenstions

/// A request that produces nothing.
class SimpleRequest : public ResourceRequest {
public:
    SimpleRequest(OnResponse response, OnProgress progress, RequestPriority priority)
        : ResourceRequest(std::move(progress), priority), _response(std::move(response)) {}

protected:
    void Respond() override { std::exchange(_response, nullptr)(Error()); }

private:
    OnResponse _response;
};

/// A request that produces a `T`.
template <typename T>
class ResourceRequestOf : public ResourceRequest {
public:
    ResourceRequestOf(OnResponseOf<T> response, OnProgress progress, RequestPriority priority)
        : ResourceRequest(std::move(progress), priority), _response(std::move(response)) {}

    /// Set once it has succeeded.
    [[nodiscard]] virtual const T& Resource() const { return _resource; }
    /// Empty once it has been called.
    [[nodiscard]] const OnResponseOf<T>& Response() const { return _response; }

    virtual void CompleteWith(T resource) {
        if (!ResourceRequest::IsFinished()) {
            _resource = std::move(resource);
            Complete();
        }
    }

protected:
    void Respond() override {
        std::exchange(_response, nullptr)(HasErrors() ? ObjectResponse<T>(Error()) : ObjectResponse<T>(_resource));
    }

private:
    OnResponseOf<T> _response;
    T _resource{};
};

/// A request for something that may have to be downloaded.
template <typename T>
class NetResourceRequest : public ResourceRequestOf<T> {
public:
    NetResourceRequest(LoadMode mode, OnResponseOf<T> response, OnProgress progress, RequestPriority priority)
        : ResourceRequestOf<T>(std::move(response), std::move(progress), priority), Mode(mode) {}

    const LoadMode Mode;
};

}  // namespace Korvath::Resources
