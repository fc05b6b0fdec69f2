#pragma once

#include <thread>

#include "app/definitions/maps.h"
#include "gateway/gateway_api.h"
#include "gateway/sandbox/sandbox.h"

namespace Korvath::App {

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

private:
    struct JsonSerializer final : Gateway::IJsonSerializer {
        [[nodiscard]] std::string Serialize(const Backend::IJsonRecord& value) const override { return value.ToJson(); }
    };

    Gateway::GatewayClient _client;
    JsonSerializer _serializer;
    Gateway::GatewayApi _api{_client, _serializer};
    Gateway::Sandbox _sandbox{_api};
    std::jthread _serviceLoop;
};

}  // namespace Korvath::App
