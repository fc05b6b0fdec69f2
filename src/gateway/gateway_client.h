#pragma once

#include <mutex>

#include "backend/common/future.h"
#include "backend/model/ids/ids.h"
#include "gateway/connection/gateway_connection.h"
#include "gateway/errors.h"

namespace Korvath::Proto::Gateway {
class Request;
class Response;
}  // namespace Korvath::Proto::Gateway

namespace Korvath::Gateway {

namespace Dto = Proto::Gateway;
using ResponsePtr = std::shared_ptr<const Dto::Response>;

class IGatewayClientState;

struct GatewayClientSettings {
    /// A keep-alive goes out when nothing was sent for this long.
    TimeSpan KeepAliveInterval{TimeSpan::TicksPerSecond};
    /// The connection is dropped when nothing was received for this long.
    TimeSpan LastReceivedMessageTimeout{5 * TimeSpan::TicksPerSecond};
    /// Only carried: every request brings its own time-out.
    TimeSpan DefaultRequestTimeout{5 * TimeSpan::TicksPerSecond};
    bool CompressionEnabled = true;

    /// A copy that later changes of this one do not reach.
    [[nodiscard]] GatewayClientSettings Clone() const { return *this; }
};

class IGatewayClient {
public:
    virtual ~IGatewayClient() = default;

    /// The time-out counts from this call. An id that is already pending throws `ArgumentException`.
    [[nodiscard]] virtual Backend::Future<ResponsePtr> HandleF(const Backend::RequestId& requestId,
                                                               const Dto::Request& request, TimeSpan timeout) = 0;
};

/// The link to the game server. Any thread may use it. It has no timer and never reconnects by itself: traffic,
/// time-outs and the health check advance only in `Service`, which the owner calls every few milliseconds.
class GatewayClient final : public IGatewayClient, public IDisposable {
public:
    static constexpr std::string_view TypeName = "Orvane.Gateway.Client.GatewayClient";

    GatewayClient(std::string name, std::shared_ptr<IGatewayPhysicsConnectionFactory> connectionFactory,
                  TimeSpan defaultRequestTimeout, bool compressionEnabled, const IClock& clock = SystemClock());
    GatewayClient(std::string name, std::shared_ptr<IGatewayPhysicsConnectionFactory> connectionFactory,
                  const GatewayClientSettings& settings, const IClock& clock = SystemClock());
    /// Disposes. The thread that calls `Service` must have been joined.
    ~GatewayClient() override;

    [[nodiscard]] const std::string& Name() const { return _name; }
    [[nodiscard]] bool CompressionEnabled() const { return _clientSettings.CompressionEnabled; }
    [[nodiscard]] GatewayClientSettings Settings() const { return _clientSettings; }
    [[nodiscard]] GatewayConnectionState State() const;

    /// Starts an attempt, or joins the one that is running. It ends in a later `Service`.
    Task<> Connect();
    [[nodiscard]] Backend::Future<Backend::Unit> ConnectF();
    /// Fails at once while disconnected; a request made while connecting waits for the connection.
    Backend::Future<ResponsePtr> HandleF(const Backend::RequestId& requestId, const Dto::Request& request,
                                         TimeSpan timeout) override;
    /// One pass, which never blocks. Futures complete inside it, under the client's lock.
    void Service();

    /// Closes the link for good, and fails what is pending with `ClientWasDisconnected`.
    void Dispose() override;

private:
    friend class IGatewayClientState;

    /// Refuses the change when `from` is no longer the current state.
    bool ChangeState(const IGatewayClientState* from, std::shared_ptr<IGatewayClientState> to);
    /// Shared, so that a state can replace itself while it runs.
    [[nodiscard]] std::shared_ptr<IGatewayClientState> Current() const { return _state; }

    const std::string _name;
    const std::shared_ptr<Backend::ILog> _log;
    const std::shared_ptr<IGatewayPhysicsConnectionFactory> _connectionFactory;
    const GatewayClientSettings _clientSettings;
    const IClock& _clock;
    mutable std::recursive_mutex _lock;
    std::shared_ptr<IGatewayClientState> _state;
    bool _isDisposed = false;
};

}  // namespace Korvath::Gateway
