/*
 * Joins a real client to a scripted peer and drives both from the test's thread. Waiting goes
 * through PumpUntil, which turns the client, the peer and the main thread's queue in each round.
 * Messages are written in protobuf text form, with serialized data embedded as escaped bytes.
 */
#include "gateway/support/gateway_link.h"

#include <fmt/core.h>
#include <google/protobuf/text_format.h>

#include "backend/serialization/serializer.h"
#include "platform/text.h"
#include "platform/thread_pool.h"
#include "support/waiting.h"

namespace Korvath::Testing {

using namespace Backend;
using namespace Gateway;

namespace {

struct OneLog : ILogFactory {
    explicit OneLog(std::shared_ptr<ILog> log) : Log(std::move(log)) {}
    std::shared_ptr<ILog> Create(std::string_view) override { return Log; }
    std::shared_ptr<ILog> Log;
};

/// It also throws, which must make no difference to a connection.
struct LoggingWatcher : IGatewayConnectionWatcher {
    void OnConnecting(const HostAndPort&) override { Note("connecting"); }
    void OnConnected(const HostAndPort&) override { Note("connected"); }
    void OnDisconnect(const HostAndPort&, std::string_view message, const std::exception_ptr&) override {
        Note(message);
    }
    static void Note(std::string_view what) {
        // The line is logged before the throw, so tests can still find it in the log.
        LogManager::Create("watcher")->Info(fmt::format("Watcher: {}", what));
        throw Exception("The watcher is broken.");
    }
};

}  // namespace

// Each byte becomes a three-digit octal escape, such as \012 for 10, so quotes and zero bytes pass
// through the text parser intact.
std::string Quoted(ByteView bytes) {
    return "'" + Text::Join(bytes, "", [](int byte) { return fmt::format("\\{:03o}", byte); }) + "'";
}

std::string PlayerNamed(const std::string& name) {
    return "{data:" + Quoted(Serializer::PlayerToBytes({.Profile = {.Name = name}})) + "}";
}

// Text that doesn't parse marks the test as failed and shows the text, but the test runs on with
// whatever was read.
Dto::Response ResponseOf(const std::string& text) {
    Dto::Response response;
    EXPECT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &response)) << text;
    return response;
}

GatewayLink::LogCapture::LogCapture() {
    LogManager::SetFactory(std::make_shared<OneLog>(Log));
}

GatewayLink::LogCapture::~LogCapture() {
    LogManager::SetFactory(nullptr);
}

// The client needs the peer's port and the clock, so Peer and Clock must stay declared before
// Client.
GatewayLink::GatewayLink(bool compressionEnabled)
    : Client("test",
             std::make_shared<GatewayTcpConnectionFactory>("127.0.0.1", Peer.Port(), SocketTimeout,
                                                           std::make_shared<LoggingWatcher>(), Clock),
             SocketTimeout, compressionEnabled, Clock) {}

// Both steps run while the members still exist, so the pool is drained before the client and the
// log go away.
GatewayLink::~GatewayLink() {
    Client.Dispose();
    ThreadPool::Shared().Drain();
}

// The system can complete a connection before the peer accepts it, so the client's success alone
// doesn't mean that HasClient holds.
void GatewayLink::Connect() {
    Await(Client.Connect());
    PumpUntil([&] { return Peer.HasClient(); });
}

void GatewayLink::PumpUntil(const std::function<bool()>& condition, std::source_location where) {
    const bool hasHeld = Eventually(condition, [&] {
        Client.Service();
        Peer.Pump();
        _mainThread.RunPending();
    });
    if (!hasHeld) {
        throw std::runtime_error(LineOf(where) + ": waited in vain. The log:\n" + LogText());
    }
}

Dto::RequestEnvelope GatewayLink::NextRequest() {
    PumpUntil([&] { return !Peer.Requests.empty(); });
    auto request = std::move(Peer.Requests.front());
    Peer.Requests.pop_front();
    return request;
}

// The answer is only queued here; it leaves on a later Pump, usually in the caller's Await.
Dto::RequestEnvelope GatewayLink::Succeed(const std::string& success) {
    auto request = NextRequest();
    Peer.Answer(request.request_id(), ResponseOf("success {" + success + "}"));
    return request;
}

std::string GatewayLink::LogText() const {
    return Text::Join(_logs.Log->Lines(), "\n");
}

}  // namespace Korvath::Testing
