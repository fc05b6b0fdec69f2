#pragma once

#include "gateway/gateway_client.h"

namespace Korvath::Gateway {

/// What a `GatewayClient` does in one phase of its connection. It is called under the client's lock.
class IGatewayClientState {
public:
    /// The state of a client that has not connected yet.
    [[nodiscard]] static std::shared_ptr<IGatewayClientState> Initial(GatewayClient& client);

    virtual ~IGatewayClientState() = default;

    [[nodiscard]] virtual GatewayConnectionState State() const = 0;
    [[nodiscard]] virtual Backend::Future<Backend::Unit> Connect() = 0;
    [[nodiscard]] virtual Backend::Future<ResponsePtr> Handle(const Backend::RequestId& requestId,
                                                              const Dto::Request& request, TimeSpan timeout) = 0;
    virtual void Service() = 0;
    /// Ends the connection or the attempt, and fails what waits for it.
    virtual void Close() = 0;

protected:
    explicit IGatewayClientState(GatewayClient& client) : _client(client) {}

    bool ChangeTo(std::shared_ptr<IGatewayClientState> next) { return _client.ChangeState(this, std::move(next)); }
    [[nodiscard]] const std::shared_ptr<Backend::ILog>& Log() const { return _client._log; }
    [[nodiscard]] const IClock& Clock() const { return _client._clock; }
    [[nodiscard]] const auto& ConnectionFactory() const { return _client._connectionFactory; }

    GatewayClient& _client;
};

}  // namespace Korvath::Gateway
