#pragma once

#include "gateway/gateway_client.h"
#include "platform/ordered_map.h"
#include "proto/gateway/request.pb.h"

namespace Korvath::Gateway {

struct PendingRequest {
    Backend::RequestId RequestId;
    Dto::Request Request;
    TimeSpan RegisteredAt;
    TimeSpan Timeout;
    Backend::Promise<ResponsePtr> Completion{};
    bool IsSentToServer = false;

    void MarkAsSentToServer() { IsSentToServer = true; }
};

using PendingRequestPtr = std::shared_ptr<PendingRequest>;

/// The requests that wait for an answer, in the order of their arrival. It has no lock.
/// A request leaves before it is completed, so its callback may use the registry.
class PendingRequestRegistry {
public:
    static constexpr std::string_view TypeName = "Orvane.Gateway.Client.PendingRequestRegistry";

    explicit PendingRequestRegistry(const IClock& clock) : _clock(clock) {}

    /// An id that is already pending throws `ArgumentException`.
    PendingRequestPtr Add(const Backend::RequestId& requestId, const Dto::Request& request, TimeSpan timeout);
    /// Null when nothing waits under that id.
    PendingRequestPtr CompleteRequest(const Backend::RequestId& requestId, ResponsePtr response);
    /// Fails a request that could not be sent.
    void CancelRequest(const PendingRequest& request, std::exception_ptr cause);
    void CancelRequests(const std::string& reason);
    void CancelOutdatedRequests();

    [[nodiscard]] std::vector<PendingRequestPtr> GetNotSentRequests() const;
    [[nodiscard]] TimeSpan WaitingTime(const PendingRequest& request) const {
        return _clock.Monotonic() - request.RegisteredAt;
    }
    /// Its own time-out has passed, whether it was sent or not.
    [[nodiscard]] bool IsOutdated(const PendingRequest& request) const {
        return WaitingTime(request) >= request.Timeout;
    }

private:
    [[nodiscard]] std::vector<PendingRequestPtr> Where(auto condition) const;
    PendingRequestPtr Take(const Backend::RequestId& requestId);

    const IClock& _clock;
    std::shared_ptr<Backend::ILog> _log = Backend::LogManager::Create(TypeName);
    OrderedMap<Backend::RequestId, PendingRequestPtr> _requests;
};

}  // namespace Korvath::Gateway
