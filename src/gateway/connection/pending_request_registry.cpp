#include "gateway/connection/pending_request_registry.h"

#include <fmt/core.h>

namespace Korvath::Gateway {

using namespace Backend;

std::vector<PendingRequestPtr> PendingRequestRegistry::Where(auto condition) const {
    std::vector<PendingRequestPtr> found;
    for (const auto& [id, request] : _requests) {
        if (condition(*request)) {
            found.push_back(request);
        }
    }
    return found;
}

PendingRequestPtr PendingRequestRegistry::Take(const RequestId& requestId) {
    auto request = GetOptional(_requests, requestId).GetOrElse(nullptr);
    _requests.Remove(requestId);
    return request;
}

PendingRequestPtr PendingRequestRegistry::Add(const RequestId& requestId, const Dto::Request& request,
                                              TimeSpan timeout) {
    auto pending = std::make_shared<PendingRequest>(PendingRequest{requestId, request, _clock.Monotonic(), timeout});
    _requests.Add(requestId, pending);
    return pending;
}

PendingRequestPtr PendingRequestRegistry::CompleteRequest(const RequestId& requestId, ResponsePtr response) {
    auto request = Take(requestId);
    if (request) {
        _log->Message(LogLevel::Debug, fmt::format("Complete request (request_id={})", requestId.Value()));
        request->Completion.Success(std::move(response));
    }
    return request;
}

void PendingRequestRegistry::CancelRequest(const PendingRequest& request, std::exception_ptr cause) {
    if (const auto taken = Take(request.RequestId)) {
        _log->Message(LogLevel::Debug, fmt::format("Cancel request (request_id={})", taken->RequestId.Value()));
        taken->Completion.Fail(std::make_exception_ptr(OrvaneException("Error on send request.", std::move(cause))));
    }
}

void PendingRequestRegistry::CancelRequests(const std::string& reason) {
    for (const auto& [id, request] : std::exchange(_requests, {})) {
        _log->Error(fmt::format("Request was canceled ({},reason={})", LogEntry::With(id).ToString(), reason));
        request->Completion.Fail(std::make_exception_ptr(OrvaneException(reason)));
    }
}

void PendingRequestRegistry::CancelOutdatedRequests() {
    for (const auto& request : Where([this](auto& pending) { return IsOutdated(pending); })) {
        if (Take(request->RequestId)) {
            const auto message = fmt::format("Request timeout ({})", LogEntry::With(request->RequestId).ToString());
            _log->Error(message);
            request->Completion.Fail(std::make_exception_ptr(TimeoutException(message)));
        }
    }
}

std::vector<PendingRequestPtr> PendingRequestRegistry::GetNotSentRequests() const {
    return Where([](auto& pending) { return !pending.IsSentToServer; });
}

}  // namespace Korvath::Gateway
