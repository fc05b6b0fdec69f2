#include <algorithm>
#include <csignal>
#include <ranges>
#include <thread>

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "backend/serialization/messages.h"
#include "backend/serialization/serializer.h"
#include "game_model/battle/battle_items.h"
#include "game_model/commands/commands.h"
#include "gateway/protocol/envelopes.h"
#include "gateway/protocol/frames.h"
#include "host/server/network/client_session.h"
#include "host/server/storage/player_store.h"
#include "host/server/support/raw_client.h"
#include "host/server/support/server_process.h"
#include "host/server/support/test_client.h"
#include "platform/disposable.h"
#include "support/temp_folder.h"
#include "support/waiting.h"

namespace Korvath::Server {
namespace {

using namespace GameModel;
using Testing::ServerProcess;
using Testing::TestClient;
namespace Dto = Gateway::Dto;

TEST(ServerProgram, AnnouncesItselfKeepsItsFolderAndStopsCleanlyWithAClientConnected) {
    const Testing::TempFolder folder;
    for (const int signal : {SIGINT, SIGTERM}) {
        ServerProcess server(folder.Path());
        ASSERT_THAT(server.FirstLine, testing::StartsWith("listening on 127.0.0.1:"));
        ServerProcess second(folder.Path());
        ASSERT_THAT(second.FirstLine, testing::HasSubstr("in use"));
        EXPECT_EQ(second.Stop(0), 1);

        TestClient client(server.Port());
        client.LogIn();
        EXPECT_EQ(server.Stop(signal), 0);
    }
}

TEST(ServerProgram, AFrozenServerStillStopsCleanly) {
    const Testing::TempFolder folder;
    ServerProcess server(folder.Path());
    TestClient client(server.Port());
    client.LogIn();
    // As a test that fails while the server is frozen leaves it.
    server.Freeze(true);
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(ServerProgram, KilledDuringCommandsItLosesNoneThatItAnswered) {
    const Testing::TempFolder folder;
    std::string token;
    std::atomic<int> answered = 0;
    {
        ServerProcess server(folder.Path());
        TestClient client(server.Port());
        token = client.LogIn();
        const std::jthread killer([&] {
            EXPECT_TRUE(Testing::Eventually([&] { return answered > PlayerStore::SnapshotInterval + 5; }))
                << answered << " commands answered";
            server.Stop(SIGKILL);
        });
        const auto sendForEver = [&] {
            for (;; ++answered) {
                client.Execute<UpdateBattleProgressCommand>("game", 1, answered + 1);
            }
        };
        EXPECT_THROW(sendForEver(), Exception);
    }

    const ServerProcess server(folder.Path());
    TestClient client(server.Port());
    client.LogIn(token);
    EXPECT_THAT(BattleUtils::GetBattleProgressItem(client.Profile(), client.Inventory())->Progress(),
                testing::AnyOf(answered.load(), answered + 1));
}

TEST(ServerProgram, KilledWhileManyPlayersSendCommandsItLosesNoneThatItAnsweredAndDoublesNone) {
    constexpr int Players = 6;
    constexpr int Kills = 4;
    const Testing::TempFolder folder;
    struct Player {
        std::string Token;
        /// The version of its last answer, and the commands answered.
        int Version = 0;
        int Answered = 0;
    };
    std::vector<Player> players(Players);
    for (int kill = 0; kill <= Kills; ++kill) {
        ServerProcess server(folder.Path());
        std::atomic<int> answered = 0;
        std::vector<std::jthread> threads;
        for (auto& player : players) {
            threads.emplace_back([&] {
                TestClient client(server.Port());
                const int before = player.Version;
                player.Token = client.LogIn(player.Token);
                const int version = client.Replica().Version.Value();
                const auto item = BattleUtils::GetBattleProgressItem(client.Profile(), client.Inventory());
                const int progress = item ? item->Progress() : 0;
                // The command that the kill left unanswered may have been kept, once, and the login is a change too:
                // each change kept is one version, so one kept twice shows here even where its effect is the same.
                const int kept = progress - player.Answered;
                EXPECT_THAT(kept, testing::AnyOf(0, 1)) << kill;
                EXPECT_EQ(version - before, 1 + kept) << kill;
                player.Answered = progress;
                player.Version = version;
                try {
                    for (;;) {
                        const auto done = client.Execute<UpdateBattleProgressCommand>("game", 1, player.Answered + 1);
                        EXPECT_EQ(done.VersionAfterExecution.Value(), player.Version + 1) << kill;
                        player.Version = done.VersionAfterExecution.Value();
                        ++player.Answered;
                        ++answered;
                    }
                } catch (const Exception&) {
                    // Killed.
                }
            });
        }
        EXPECT_TRUE(Testing::Eventually([&] { return answered > 20 * Players; })) << answered << " answered";
        server.Stop(kill < Kills ? SIGKILL : SIGTERM);
    }
}

/// A connection on a socket of its own, so that hundreds of them take a descriptor each.
class Socket {
public:
    explicit Socket(int port) : _socket(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
        EXPECT_EQ(connect(_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        const timeval patience{.tv_sec = 60, .tv_usec = 0};
        setsockopt(_socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() { close(_socket); }

    void Send(const Bytes& frame) const {
        EXPECT_EQ(send(_socket, frame.data(), frame.size(), MSG_NOSIGNAL), static_cast<ssize_t>(frame.size()));
    }

    /// What has arrived and not been read yet.
    [[nodiscard]] int Arrived() const {
        int count = 0;
        return ioctl(_socket, FIONREAD, &count) == 0 ? count : 0;
    }

    /// The next answer, or none once the server has closed the connection.
    [[nodiscard]] std::optional<Dto::ResponseEnvelope> ReadAnswer() const {
        Bytes header(4);
        do {
            if (recv(_socket, header.data(), header.size(), MSG_WAITALL) != 4) {
                return std::nullopt;
            }
        } while (Gateway::KeepAlive::Is(header));
        Bytes payload(header[0] << 24 | header[1] << 16 | header[2] << 8 | header[3]);
        if (recv(_socket, payload.data(), payload.size(), MSG_WAITALL) != static_cast<ssize_t>(payload.size())) {
            return std::nullopt;
        }
        Dto::ServerToClient message;
        Backend::Serializer::ParseInto(message, payload);
        Dto::ResponseEnvelope envelope;
        message.has_response_compressed() ? Gateway::Decompress(message.response_compressed(), envelope)
                                          : void(envelope = message.response_uncompressed());
        return envelope;
    }

private:
    int _socket;
};

Bytes Framed(const std::string& id, const Dto::Request& request, bool compress) {
    Bytes frame;
    Gateway::AppendFrame(frame, Gateway::EncodeRequest(Backend::RequestId(id), request, compress));
    return frame;
}

/// The catalog parts of the longest ids that a client may name, as many as it may: some 5 KB packed, answered with the
/// whole catalog.
Dto::Request CatalogPartsOfTheLongestIds() {
    Dto::Request catalog;
    for (int i = 0; i < RequestLimits::MaxKnownCatalogParts; ++i) {
        auto& part = *catalog.mutable_get_catalog_parts()->add_known();
        part.mutable_id()->set_value(std::string(RequestLimits::MaxTextSize - 6, 'x') + std::to_string(100'000 + i));
        part.mutable_version()->set_value(1);
    }
    return catalog;
}

/// Requests of a few KB on the wire that build far more than they carry, each refused or answered by the worker in its
/// turn: 8,000 empty catalog parts; the catalog parts of the longest ids that a client
/// may name, whose answer is the whole catalog; and a command whose JSON is thirty times what its kind may carry.
std::vector<std::pair<std::string, Bytes>> RequestsThatBuildMuch() {
    const auto catalog = CatalogPartsOfTheLongestIds();
    Dto::Request command;
    auto& custom = *command.mutable_execute_command()->mutable_command()->mutable_custom();
    custom.set_type_full_name(std::string(ChangeNameCommand::TypeName));
    custom.set_json("\"" + std::string(1'900'000, 'a') + "\"");
    command.mutable_execute_command()->set_transactionid("long");
    Dto::Request empty;
    // 16 KB that build some 400 KB.
    for (int i = 0; i < 8'000; ++i) {
        empty.mutable_get_catalog_parts()->add_known();
    }
    return {{"empty parts", Framed("empty", empty, true)},
            {"catalog", Framed("catalog", catalog, true)},
            {"command", Framed("command", command, true)}};
}

/// A sanitizer's own memory is no measure of the program's.
constexpr bool IsMemoryMeasured() {
#if defined(__has_feature)
    return !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer);
#else
    return true;
#endif
}

/// A player's connections, each logged in as it.
std::vector<std::unique_ptr<Socket>> ConnectionsOfOnePlayer(int port, int count) {
    TestClient player(port);
    Dto::Request login;
    login.mutable_auth()->mutable_factors()->mutable_install_token()->set_value(player.LogIn());
    std::vector<std::unique_ptr<Socket>> connections;
    for (int i = 0; i < count; ++i) {
        connections.push_back(std::make_unique<Socket>(port));
        connections.back()->Send(Framed("login", login, false));
        const auto answer = connections.back()->ReadAnswer();
        EXPECT_TRUE(answer && answer->response().has_success()) << i;
    }
    return connections;
}

TEST(ServerProgram, OnePlayersManyConnectionsHoldNoMoreThanTheBoundsWhateverTheirRequestsBuildOrTheirAnswersWere) {
    if (!IsMemoryMeasured()) {
        GTEST_SKIP();
    }
    const Testing::TempFolder folder;
    ServerProcess server(folder.Path());
    const auto connections = ConnectionsOfOnePlayer(server.Port(), 300);
    const auto before = server.PeakMemory();
    // The system takes most of each answer at once, and of the rest, the frames and what each connection keeps built of
    // its request, all but a little is let go of once answered; the server held many times as much.
    constexpr std::int64_t Bound = 48 * 1024 * 1024;

    // Each of the player's connections sends one, the lot together, then reads its answer and stays, as a client of
    // many connections may: what the server keeps of a request from its arrival to its turn, or of an answer once its
    // peer has read it, would be kept for each of them.
    for (const auto& [kind, request] : RequestsThatBuildMuch()) {
        for (const auto& connection : connections) {
            connection->Send(request);
        }
        int answered = 0;
        for (const auto& connection : connections) {
            answered += connection->ReadAnswer().has_value() ? 1 : 0;
        }
        EXPECT_LT(server.PeakMemory() - before, Bound)
            << kind << ": " << answered << " answered, held at most " << server.PeakMemory() / (1024 * 1024) << " MiB";
    }
    // An id may be as long as the request may unpack to, and the request is refused under it: what the server keeps
    // of it after the answer, it keeps for each connection. One at a time, so that no answer waits for another.
    Dto::Request time;
    time.mutable_get_current_time();
    const auto longId = Framed(std::string(1'900'000, 'i'), time, true);
    for (const auto& connection : connections) {
        connection->Send(longId);
        ASSERT_TRUE(connection->ReadAnswer().has_value());
    }
    EXPECT_LT(server.PeakMemory() - before, Bound) << "held at most " << server.PeakMemory() / (1024 * 1024) << " MiB";
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(ServerProgram, AnswersThatNobodyReadsYetAreMostlyHeldByTheSystemNotTheServer) {
    if (!IsMemoryMeasured()) {
        GTEST_SKIP();
    }
    constexpr int Connections = 200;
    const Testing::TempFolder folder;
    ServerProcess server(folder.Path());
    const auto connections = ConnectionsOfOnePlayer(server.Port(), Connections);
    // Its answer is the whole catalog, some 300 KB, of which the system takes most at once.
    const auto request = Framed("catalog", CatalogPartsOfTheLongestIds(), true);
    connections.front()->Send(request);
    ASSERT_TRUE(connections.front()->ReadAnswer());
    const auto before = server.Memory();

    // Nothing of them is read until every answer has begun to arrive, so that each waits with its connection for its
    // peer to make room for the rest.
    for (const auto& connection : connections | std::views::drop(1)) {
        connection->Send(request);
    }
    EXPECT_TRUE(Testing::Eventually([&] {
        return std::ranges::all_of(connections | std::views::drop(1), [](const auto& c) { return c->Arrived() > 0; });
    }));
    // An answer is held until the system has taken the whole of it, and the system takes most of each at once.
    const std::int64_t whole = (Connections - 1) * std::int64_t{300'000};
    EXPECT_TRUE(Testing::Eventually([&] { return server.Memory() - before < whole / 2; }))
        << "held " << (server.Memory() - before) / 1024 << " KiB past where it began";
    for (const auto& connection : connections | std::views::drop(1)) {
        const auto answer = connection->ReadAnswer();
        ASSERT_TRUE(answer && answer->response().has_success());
    }
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(ServerProgram, StrangersWhoseLoginsBuildMuchHoldNoMoreThanTheirFramesWhileTheyWait) {
    if (!IsMemoryMeasured()) {
        GTEST_SKIP();
    }
    constexpr int Connections = 600;
    const Testing::TempFolder folder;
    ServerProcess server(folder.Path());
    // A login without a token under an id as long as a stranger's request may unpack to: some 300 bytes on the wire.
    Dto::Request login;
    login.mutable_auth();
    const auto request = Framed(std::string(RequestLimits::MaxStrangerUnpackedSize - 1'000, 'i'), login, true);
    std::vector<std::unique_ptr<Socket>> connections;
    for (int i = 0; i < Connections; ++i) {
        connections.push_back(std::make_unique<Socket>(server.Port()));
    }
    const auto before = server.PeakMemory();

    // Each waits with its connection, as its frame, for its turn.
    for (const auto& connection : connections) {
        connection->Send(request);
    }
    int answered = 0;
    for (const auto& connection : connections) {
        answered += connection->ReadAnswer().has_value() ? 1 : 0;
    }
    // The answers, each under its id, pass on their way to the system; kept as they were read until their turn, the
    // logins took the server 48 to 61 MB past where it began.
    EXPECT_LT(server.PeakMemory() - before, 24 * 1024 * 1024)
        << answered << " answered, held at most " << server.PeakMemory() / (1024 * 1024) << " MiB";
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(ServerProgram, RequestsThatItCannotReadFillNoOutputThatNobodyReads) {
    const Testing::TempFolder folder;
    // Its output is read to the first line only, as by a parent that has no more use for it.
    ServerProcess server(folder.Path(), 0, {}, ServerProcess::Rest::Unread);
    Gateway::Dto::ClientToServer message;
    message.mutable_request_uncompressed()->set_request_id("unreadable");
    message.mutable_request_uncompressed()
        ->mutable_request()
        ->mutable_auth()
        ->mutable_factors()
        ->mutable_install_token()
        ->set_value("\xff\xfe not text");
    Bytes login;
    Gateway::AppendFrame(login, Backend::Serializer::Write(message));
    // Each is read, and answered as a login with a token of no known form; the parser complains of each, a line that
    // a pipe could hold only a few hundred of.
    constexpr int Requests = 2000;
    std::atomic<int> answered = 0;
    std::atomic<bool> isOver = false;
    std::jthread asking([&] {
        // A stranger is put out once its time to log in is over, and comes again. A server that only sends
        // keep-alives, as one waiting on its output does, ends the asking.
        try {
            while (answered < Requests && !isOver) {
                Testing::RawClient stranger(server.Port());
                for (; answered < Requests; ++answered) {
                    stranger.Send(login);
                    const auto answer = stranger.ReadAnswer();
                    if (!answer) {
                        break;
                    }
                    EXPECT_TRUE(answer->has_response());
                }
            }
        } catch (const std::exception&) {
        }
    });
    // Before the asking thread is joined, which a server that waits on its output would hold for good.
    const ScopeExit stop([&] {
        isOver = true;
        server.Stop(SIGKILL);
    });
    ASSERT_TRUE(Testing::Eventually([&] { return answered == Requests; })) << answered << " answered";
    TestClient client(server.Port());
    client.LogIn();
}

}  // namespace
}  // namespace Korvath::Server
