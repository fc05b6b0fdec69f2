#include "gateway/gateway_client.h"

#include <fmt/core.h>

#include "gateway/connection/client_states.h"
#include "platform/unhandled.h"

namespace Korvath::Gateway {

using namespace Backend;

static std::string StateName(const IGatewayClientState* state) {
    return state ? "GatewayClientState" + NameOf(state->State()) : "null";
}

GatewayClient::GatewayClient(std::string name, std::shared_ptr<IGatewayPhysicsConnectionFactory> connectionFactory,
                             TimeSpan defaultRequestTimeout, bool compressionEnabled, const IClock& clock)
    : GatewayClient(std::move(name), std::move(connectionFactory),
                    {.DefaultRequestTimeout = defaultRequestTimeout, .CompressionEnabled = compressionEnabled}, clock) {
}

GatewayClient::GatewayClient(std::string name, std::shared_ptr<IGatewayPhysicsConnectionFactory> connectionFactory,
                             const GatewayClientSettings& settings, const IClock& clock)
    : _name(std::move(name)),
      _log(LogManager::Create(fmt::format("{}/{}", TypeName, _name))),
      _connectionFactory(Ensure::NotNull(std::move(connectionFactory), "connectionFactory")),
      _clientSettings(settings.Clone()),
      _clock(clock) {
    ChangeState(nullptr, IGatewayClientState::Initial(*this));
}

GatewayClient::~GatewayClient() {
    RunGuarded([this] { Dispose(); });
}

GatewayConnectionState GatewayClient::State() const {
    const std::scoped_lock lock(_lock);
    return _state->State();
}

Task<> GatewayClient::Connect() {
    co_await ConnectF().ToTask(Execute::OnSystemThreadPool);
}

Future<Unit> GatewayClient::ConnectF() {
    const std::scoped_lock lock(_lock);
    if (_isDisposed) {
        return Future<Unit>::Fail(std::make_exception_ptr(OrvaneException(ClientWasDisconnected)));
    }
    return Current()->Connect();
}

Future<ResponsePtr> GatewayClient::HandleF(const RequestId& requestId, const Dto::Request& request, TimeSpan timeout) {
    const std::scoped_lock lock(_lock);
    return Current()->Handle(requestId, request, timeout);
}

void GatewayClient::Service() {
    const std::scoped_lock lock(_lock);
    Current()->Service();
}

void GatewayClient::Dispose() {
    const std::scoped_lock lock(_lock);
    _isDisposed = true;
    Current()->Close();
}

bool GatewayClient::ChangeState(const IGatewayClientState* from, std::shared_ptr<IGatewayClientState> to) {
    if (from != _state.get()) {
        _log->Warn(fmt::format("Skip change state from obsolete state (current={};from={})", StateName(_state.get()),
                               StateName(from)));
        return false;
    }
    _log->Info(fmt::format("Connection state changed (old={};new={})", StateName(from), StateName(to.get())));
    _state = std::move(to);
    return true;
}

}  // namespace Korvath::Gateway
