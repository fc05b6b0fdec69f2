#include <atomic>
#include <thread>

#include <gmock/gmock.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "backend/serialization/messages.h"
#include "game_model/commands/commands.h"
#include "gateway/protocol/envelopes.h"
#include "gateway/protocol/frames.h"
#include "host/server/support/server_process.h"
#include "host/server/support/test_client.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

using namespace GameModel;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace Dto = Gateway::Dto;

/// CI runs a short one; scripts/soak the long one.
int SoakSize(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

Bytes Frame(const Dto::ClientToServer& message) {
    Bytes frame;
    Gateway::AppendFrame(frame, Backend::Serializer::Write(message));
    return frame;
}

Bytes Request(const std::string& id, const Dto::Request& request, bool compress = false) {
    Dto::ClientToServer message;
    auto& envelope = *message.mutable_request_uncompressed();
    envelope.set_request_id(id);
    *envelope.mutable_request() = request;
    if (compress) {
        auto packed = Gateway::Compress(envelope);
        *message.mutable_request_compressed() = std::move(packed);
    }
    return Frame(message);
}

Bytes Header(int size) {
    return {static_cast<std::uint8_t>(size >> 24), static_cast<std::uint8_t>(size >> 16),
            static_cast<std::uint8_t>(size >> 8), static_cast<std::uint8_t>(size)};
}

/// The ways in which the attackers hold on to the server, one of each in turn.
enum class Attack {
    Silent,           // connects and says nothing
    StalledStranger,  // all but the last byte of the largest frame a stranger may send
    OversizedHeader,  // the header of the largest frame, without logging in
    StalledPlayer,    // logs in, then all but the last byte of the largest frame
    RefusedWork,      // logs in, then asks for far too much, and never reads
    LoginFlood,       // logs in as a new player, and goes
    Count
};

/// Requests that unpack to far more than a frame, or ask for far too many parts: each answered with a refusal.
std::vector<Bytes> RefusedRequests() {
    Dto::Request deep;
    auto& custom = *deep.mutable_execute_command()->mutable_command()->mutable_custom();
    custom.set_type_full_name(std::string(ChangeNameCommand::TypeName));
    custom.set_json(std::string(30'000'000, '['));
    deep.mutable_execute_command()->set_transactionid("deep");
    Dto::Request parts;
    for (int i = 0; i < 150'000; ++i) {
        parts.mutable_get_catalog_parts()->add_known()->mutable_id()->set_value(std::to_string(i));
    }
    return {Request("deep", deep, true), Request("parts", parts, true)};
}

/// Many connections that each misbehave in one way, served by one thread. A connection that the server closes is
/// opened again, so the server is under attack for as long as the attackers live.
class Attackers {
public:
    /// Each connection attacks in one of the ways, or all in `only`.
    Attackers(int port, int count, std::optional<Attack> only)
        : _port(port), _connections(count), _only(only), _refused(RefusedRequests()) {
        Dto::Request login;
        login.mutable_auth();
        _login = Request("login", login);
    }

    ~Attackers() {
        for (auto& connection : _connections) {
            Close(connection);
        }
    }

    /// Until `stop`, at most once every 20 ms a connection.
    void Run(const std::atomic<bool>& stop) {
        while (!stop) {
            for (std::size_t index = 0; index < _connections.size() && !stop; ++index) {
                Serve(_connections[index],
                      _only.value_or(static_cast<Attack>(index % static_cast<int>(Attack::Count))));
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    int Opened() const { return _opened; }
    /// Once each connection has been opened once.
    bool IsInPlace() const { return _opened >= static_cast<int>(_connections.size()); }

private:
    struct Connection {
        int Socket = -1;
        Clock::time_point OpenedAt;
        Clock::time_point SentAt;
    };

    void Serve(Connection& connection, Attack attack) {
        if (connection.Socket >= 0 && IsOpen(connection)) {
            if (attack == Attack::RefusedWork && Clock::now() - connection.SentAt > 500ms) {
                connection.SentAt = Clock::now();
                // Never waits: a request that does not fit the socket is cut, and the server hangs up on it.
                (void)send(connection.Socket, _refused[_opened % _refused.size()].data(),
                           _refused[_opened % _refused.size()].size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            return;
        }
        Close(connection);
        // Reconnecting at once to a server that refuses would only measure how fast we can connect.
        if (Clock::now() - connection.OpenedAt < 200ms) {
            return;
        }
        Open(connection, attack);
    }

    void Open(Connection& connection, Attack attack) {
        connection.OpenedAt = Clock::now();
        connection.Socket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(_port), .sin_addr = {htonl(INADDR_LOOPBACK)}};
        if (connect(connection.Socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            Close(connection);
            return;
        }
        ++_opened;
        const timeval patience{.tv_sec = 2, .tv_usec = 0};
        setsockopt(connection.Socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
        setsockopt(connection.Socket, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof(patience));
        const auto stall = [&](int size) {
            Send(connection, Header(size));
            Send(connection, Bytes(size - 1, 0));
        };
        switch (attack) {
            case Attack::Silent: break;
            case Attack::StalledStranger: stall(64 * 1024); break;
            case Attack::OversizedHeader: Send(connection, Header(Gateway::MaxFrameSize)); break;
            case Attack::StalledPlayer:
                if (LogIn(connection)) {
                    stall(Gateway::MaxFrameSize);
                }
                break;
            case Attack::RefusedWork: LogIn(connection); break;
            case Attack::LoginFlood:
                LogIn(connection);
                Close(connection);
                break;
            case Attack::Count: break;
        }
    }

    bool LogIn(Connection& connection) {
        Send(connection, _login);
        // The answer is the first frame that is no keep-alive; its content does not matter here.
        for (int frames = 0; frames < 10; ++frames) {
            std::uint8_t header[4];
            if (recv(connection.Socket, header, 4, MSG_WAITALL) != 4) {
                return false;
            }
            if (!Gateway::KeepAlive::Is(header)) {
                Bytes payload(header[0] << 24 | header[1] << 16 | header[2] << 8 | header[3]);
                return recv(connection.Socket, payload.data(), payload.size(), MSG_WAITALL) ==
                       static_cast<ssize_t>(payload.size());
            }
        }
        return false;
    }

    /// Reads what the server sent, which keeps a keep-alive from counting as unread.
    static bool IsOpen(const Connection& connection) {
        std::uint8_t drained[4096];
        const auto size = recv(connection.Socket, drained, sizeof(drained), MSG_DONTWAIT);
        return size > 0 || (size < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }

    static void Send(Connection& connection, const Bytes& bytes) {
        if (connection.Socket >= 0) {
            (void)send(connection.Socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
    }

    static void Close(Connection& connection) {
        if (connection.Socket >= 0) {
            close(std::exchange(connection.Socket, -1));
        }
    }

    const int _port;
    std::vector<Connection> _connections;
    const std::optional<Attack> _only;
    const std::vector<Bytes> _refused;
    Bytes _login;
    // Counted by the attacking thread, read by the test.
    std::atomic<int> _opened = 0;
};

std::int64_t FolderSize(const std::filesystem::path& folder) {
    std::int64_t size = 0;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        size += static_cast<std::int64_t>(file.file_size());
    }
    return size;
}

/// The longest that any of its requests waited.
class Stopwatch {
public:
    void Time(const std::function<void()>& request) {
        const auto start = Clock::now();
        request();
        const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        for (auto longest = _longest.load(); waited > longest && !_longest.compare_exchange_weak(longest, waited);) {
        }
    }

    [[nodiscard]] std::int64_t LongestMs() const { return _longest; }

private:
    std::atomic<std::int64_t> _longest{0};
};

TEST(Abuse, HonestPlayersAreServedBesideHostileConnections) {
    const int hostile = SoakSize("KORVATH_SOAK_HOSTILE", 120);
    const int players = SoakSize("KORVATH_SOAK_PLAYERS", 10);
    const int rounds = SoakSize("KORVATH_SOAK_ROUNDS", 3);
    // One attack alone, to measure what it costs.
    const int only = SoakSize("KORVATH_SOAK_ATTACK", -1);
    const Testing::TempFolder folder;
    Testing::ServerProcess server(folder.Path());
    ASSERT_THAT(server.FirstLine, testing::StartsWith("listening on"));

    Attackers attackers(server.Port(), hostile, only < 0 ? std::nullopt : std::optional(static_cast<Attack>(only)));
    std::atomic<bool> stop = false;
    std::jthread attacking([&] { attackers.Run(stop); });

    // A lone player who asks for himself now and then: what he waits is what the attack costs everyone.
    Testing::TestClient lone(server.Port());
    lone.LogIn();
    Stopwatch alone;
    for (const auto start = Clock::now(); !attackers.IsInPlace() && Clock::now() - start < 60s;) {
        alone.Time([&] { (void)lone.OnServer(); });
        std::this_thread::sleep_for(50ms);
    }
    for (int probe = 0; probe < 20; ++probe) {
        alone.Time([&] { (void)lone.OnServer(); });
        std::this_thread::sleep_for(50ms);
    }

    Stopwatch crowd;
    std::atomic<int> played = 0;
    const auto play = [&](int index) {
        Testing::TestClient client(server.Port(), index % 2 == 1);
        crowd.Time([&] { client.LogIn(); });
        for (int round = 0; round < rounds; ++round) {
            std::string game;
            crowd.Time([&] { game = client.FindGame(GameMode::Skirmish).GameId; });
            crowd.Time([&] { EXPECT_TRUE(client.Finish(game, SkirmishGameStatistics(1, true)).IsVictory); });
            crowd.Time(
                [&] { client.Execute<ChangeNameCommand>("P" + std::to_string(index) + "-" + std::to_string(round)); });
            crowd.Time([&] { (void)client.OnServer(); });
            ++played;
        }
    };
    {
        std::vector<std::jthread> threads;
        for (int index = 0; index < players; ++index) {
            threads.emplace_back(play, index);
        }
    }
    stop = true;
    attacking.join();

    EXPECT_TRUE(attackers.IsInPlace());
    EXPECT_EQ(played, players * rounds);
    const auto peak = server.PeakMemory();
    const auto disk = FolderSize(folder.Path());
    std::cout << hostile << " hostile connections, opened " << attackers.Opened() << " times; server memory at most "
              << peak / (1024 * 1024) << " MiB; data folder " << disk / 1024 << " KiB; longest wait of a lone player "
              << alone.LongestMs() << " ms, of " << players << " playing at once " << crowd.LongestMs() << " ms\n";
    EXPECT_EQ(server.Stop(SIGTERM), 0);
}

}  // namespace
}  // namespace Korvath::Server
