#pragma once

#include <functional>
#include <thread>

#include "app/definitions/maps.h"
#include "gateway/gateway_api.h"
#include "gateway/sandbox/sandbox.h"

namespace Korvath::App {

/// Runs one pass of a link every 10 ms until it is asked to stop. A pass that fails is reported, and the next one
/// follows as usual: a link that nobody services any more would never notice that it has gone.
void RunServiceLoop(const std::stop_token& stop, const std::function<void()>& pass);

/// The gateway client with its API and sandbox, and the thread that services them. Destroying it closes the link.
class ServerLink {
public:
    /// Touches no network yet.
    explicit ServerLink(const MetaLink& link);

    void StartServiceLoop();
    void StopServiceLoop() { _serviceLoop = {}; }

    [[nodiscard]] Gateway::GatewayClient& Client() { return _client; }
    [[nodiscard]] Gateway::GatewayApi& Api() { return _api; }
    [[nodiscard]] Gateway::Sandbox& Sandbox() { return _sandbox; }
    /// "host:port", for the log.
    [[nodiscard]] const std::string& Address() const { return _address; }

private:
    struct JsonSerializer final : Gateway::IJsonSerializer {
        [[nodiscard]] std::string Serialize(const Backend::IJsonRecord& value) const override { return value.ToJson(); }
    };

    std::string _address;
    Gateway::GatewayClient _client;
    JsonSerializer _serializer;
    Gateway::GatewayApi _api{_client, _serializer};
    Gateway::Sandbox _sandbox{_api};
    std::jthread _serviceLoop;
};

}  // namespace Korvath::App
