#pragma once

#include "backend/common/option.h"
#include "gateway/host_and_port.h"
#include "platform/bytes.h"
#include "platform/clock.h"
#include "platform/enum_names.h"

namespace Korvath::Gateway {

KORVATH_ENUM(GatewayConnectionState, Disconnected, Connecting, Connected);

/// Carries frames to and from the gateway. It has no lock, never blocks once it is open, and is never reopened.
class IGatewayConnection {
public:
    virtual ~IGatewayConnection() = default;

    [[nodiscard]] virtual GatewayConnectionState ConnectionState() const = 0;
    /// Keep-alives count. Before the first frame, this is the time since the connect began.
    [[nodiscard]] virtual TimeSpan TimeFromLastReceivedMessage() const = 0;
    /// The oldest payload. What has arrived can still be taken after a disconnect.
    [[nodiscard]] virtual Backend::Option<Bytes> DequeueNextMessage() = 0;
    /// Queues a payload, or `KeepAlive::Packet`, for the next `Service`.
    virtual void Send(ByteView payload) = 0;
    virtual void Disconnect(std::string_view reason, const std::exception_ptr& exception) = 0;
    /// Reads what has arrived, then writes what is queued. A failure disconnects.
    virtual void Service() = 0;
};

/// Observes connections. What it throws is ignored.
class IGatewayConnectionWatcher {
public:
    virtual ~IGatewayConnectionWatcher() = default;

    /// Called on the connect thread.
    virtual void OnConnecting(const HostAndPort& peer) = 0;
    virtual void OnConnected(const HostAndPort& peer) = 0;
    virtual void OnDisconnect(const HostAndPort& peer, std::string_view message,
                              const std::exception_ptr& exception) = 0;
};

class IGatewayPhysicsConnectionFactory {
public:
    virtual ~IGatewayPhysicsConnectionFactory() = default;

    /// Blocks until the connection is open, or throws.
    [[nodiscard]] virtual std::unique_ptr<IGatewayConnection> CreateConnection(std::shared_ptr<Backend::ILog> log) = 0;
};

class GatewayTcpConnectionFactory final : public IGatewayPhysicsConnectionFactory {
public:
    /// The time-out bounds the wait for the rest of a frame, and for the peer to take what is written.
    GatewayTcpConnectionFactory(std::string_view connectionHostUrl, int port, TimeSpan timeout,
                                std::shared_ptr<IGatewayConnectionWatcher> watcher = nullptr,
                                const IClock& clock = SystemClock());

    std::unique_ptr<IGatewayConnection> CreateConnection(std::shared_ptr<Backend::ILog> log) override;

private:
    HostAndPort _peer;
    TimeSpan _timeout;
    std::shared_ptr<IGatewayConnectionWatcher> _watcher;
    const IClock& _clock;
};

}  // namespace Korvath::Gateway
