/*
 * Builds the gateway client from a configured link and services it from a background thread, which
 * runs only once `StartServiceLoop` has been called.
 */
#include "app/meta/server_link.h"

#include <fmt/format.h>

#include "gateway/connection/gateway_connection.h"
#include "platform/unhandled.h"

namespace Korvath::App {
namespace {

constexpr std::chrono::milliseconds ServicePause(10);

TimeSpan TimeoutOf(const MetaLink& link) {
    return TimeSpan::FromSeconds(link.ReconnectTimeout);
}

}  // namespace

// The stop request is looked at only between passes, so stopping waits for the current pass and
// its pause.
void RunServiceLoop(const std::stop_token& stop, const std::function<void()>& pass) {
    while (!stop.stop_requested()) {
        RunGuarded(pass);
        std::this_thread::sleep_for(ServicePause);
    }
}

ServerLink::ServerLink(const MetaLink& link)
    : _address(fmt::format("{}:{}", link.Host, link.Port)),
      _client("KvtMetaClient",
              std::make_shared<Gateway::GatewayTcpConnectionFactory>(link.Host, link.Port, TimeoutOf(link)),
              TimeoutOf(link), false) {}

void ServerLink::StartServiceLoop() {
    // The thread reaches `_client` through `this`. `_serviceLoop` is the last member, so
    // destruction stops and joins it before the client goes.
    _serviceLoop =
        std::jthread([this](const std::stop_token& stop) { RunServiceLoop(stop, [this] { _client.Service(); }); });
}

}  // namespace Korvath::App
