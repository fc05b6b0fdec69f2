#pragma once

#include <source_location>

#include <gmock/gmock.h>

#include "backend/common/support/failures.h"
#include "backend/common/support/recording_log.h"
#include "gateway/gateway_api.h"
#include "gateway/support/scripted_peer.h"
#include "platform/main_thread.h"

namespace Korvath::Testing {

/// Serves as a command and as game statistics.
struct Salute : Backend::ICommand {
    std::string_view TypeFullName() const override { return "Korvath.Commands.Salute"; }
    std::string ToJson() const override { return R"({"Times":2})"; }
};

/// Bytes as a string of the text form of messages.
[[nodiscard]] std::string Quoted(ByteView bytes);
/// The fields of a gateway `Player` who has nothing but a name.
[[nodiscard]] std::string PlayerNamed(const std::string& name);
[[nodiscard]] Gateway::Dto::Response ResponseOf(const std::string& text);

/// A client and its API, on a clock that stands still, facing a scripted peer over loopback. The test's thread drives
/// both ends whenever it waits.
class GatewayLink : public testing::Test {
protected:
    explicit GatewayLink(bool compressionEnabled = false);
    ~GatewayLink() override;

    void Connect();
    /// Throws when the condition never holds, naming the line that waited and giving the log.
    void PumpUntil(const std::function<bool()>& condition,
                   std::source_location where = std::source_location::current());
    Gateway::Dto::RequestEnvelope NextRequest();
    /// Answers the next request with a `Response.Success` in text form, and gives that request.
    Gateway::Dto::RequestEnvelope Succeed(const std::string& success);
    [[nodiscard]] std::string LogText() const;

    template <typename T>
    T Await(const Task<T>& task, std::source_location where = std::source_location::current()) {
        PumpUntil([&] { return task.IsCompleted(); }, where);
        return task.Result();
    }
    template <typename T>
    T Await(const Backend::Future<T>& future, std::source_location where = std::source_location::current()) {
        return Await(future.ToTask(Backend::Execute::OnLastThread), where);
    }
    /// The message with which a task or a future fails.
    template <typename Error = Exception>
    std::string Failure(const auto& pending, std::source_location where = std::source_location::current()) {
        return FailureOf<Error>([&] { Await(pending, where); });
    }

private:
    /// Sends every log that is made while it lives into one record.
    struct LogCapture {
        LogCapture();
        ~LogCapture();
        std::shared_ptr<RecordingLog> Log = std::make_shared<RecordingLog>();
    };

    struct JsonSerializer : Gateway::IJsonSerializer {
        std::string Serialize(const Backend::IJsonRecord& value) const override { return value.ToJson(); }
    };

    MainThread _mainThread;
    LogCapture _logs;
    JsonSerializer _json;

protected:
    static constexpr TimeSpan SocketTimeout{2 * TimeSpan::TicksPerSecond};

    ManualClock Clock;
    ScriptedPeer Peer;
    /// The watcher writes into the log: "Watcher: " and the event or the reason.
    Gateway::GatewayClient Client;
    Gateway::GatewayApi Api{Client, _json};
};

}  // namespace Korvath::Testing
