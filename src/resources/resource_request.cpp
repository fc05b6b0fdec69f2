/*
 * Carries a request through its states, with atomic flags for what many threads poll and one mutex
 * for the progress callback and the error. `Complete` ends the path: it records the outcome,
 * raises the handlers, drops them, and then answers through `Respond`. Handlers and answers run
 * with the mutex free, because they may read the request again.
 */
#include "resources/resource_request.h"

#include <fmt/core.h>

#include "engine/log.h"
#include "engine/waits.h"

namespace Korvath::Resources {

ResourceRequest::ResourceRequest(OnProgress progress, RequestPriority priority)
    : _progress(std::move(progress)), _priority(priority) {}

OnProgress ResourceRequest::Progress() const {
    const std::lock_guard lock(_mutex);
    return _progress ? _progress : OnProgress([](float) {});
}

void ResourceRequest::SetProgress(OnProgress progress) {
    const std::lock_guard lock(_mutex);
    // After the swap the old callback sits in the parameter, which is destroyed after the lock is
    // released, so its captures are not torn down under the mutex.
    std::swap(_progress, progress);
}

void ResourceRequest::SetPriority(RequestPriority priority) {
    if (_priority.exchange(priority) != priority) {
        OnPriorityChanged(priority);
    }
}

std::exception_ptr ResourceRequest::Error() const {
    const std::lock_guard lock(_mutex);
    return _error;
}

std::string ResourceRequest::GetErrorMessage() const {
    return HasErrors() ? Describe(Error()) : "";
}

void ResourceRequest::ProcessRequest() {
    _isInProgress = true;
    // The action is taken out before it runs, so it works once and its captures go when the call
    // ends. The flag is set first because the action may complete the request before it returns.
    std::exchange(ProcessAction, nullptr)(shared_from_this());
}

void ResourceRequest::Cancel() {
    _isInProgress = false;
    _isCanceled = true;
    OnCancel();
}

void ResourceRequest::OnComplete() {
    _completed.ForEach([](const auto& handler) {
        try {
            handler();
        } catch (...) {
            const auto failure = std::current_exception();
            Engine::Log::Error(
                fmt::format("Error in handler '{}' : {}\n{}", "Completed", MessageOf(failure), Describe(failure)));
        }
    });
}

void ResourceRequest::OnCancel() {
    _canceled.Raise();
}

void ResourceRequest::OnPriorityChanged(RequestPriority priority) {
    _priorityChanged.Raise(priority);
}

void ResourceRequest::Complete(std::exception_ptr error) {
    // The handlers may drop the last other owner.
    const auto self = weak_from_this().lock();
    {
        const std::lock_guard lock(_mutex);
        if (_isFinished) {
            return;
        }
        _error = std::move(error);
        _isInProgress = false;
        // Set after the error and under the same lock, so a thread that sees the request finished
        // also finds its error.
        _isFinished = true;
    }
    OnComplete();
    _completed.Clear();
    _canceled.Clear();
    _priorityChanged.Clear();
    ResourceRequest::SetProgress(nullptr);
    Respond();
}

Task<> ResourceRequest::Wait(std::shared_ptr<const ResourceRequest> request) {
    return Engine::WaitUntil([request = std::move(request)] { return request->IsFinished(); });
}

namespace ResourceRequestExtenstions {

Task<> Wait(std::shared_ptr<const ResourceRequest> request) {
    return ResourceRequest::Wait(std::move(request));
}

std::string GetErrorMessage(const ResourceRequest& request) {
    return request.GetErrorMessage();
}

}  // namespace ResourceRequestExtenstions
}  // namespace Korvath::Resources
