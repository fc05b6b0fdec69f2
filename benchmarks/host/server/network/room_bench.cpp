#include <array>
#include <deque>
#include <future>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "host/server/network/frame_server.h"

namespace Korvath::Benchmarks {
namespace {

using namespace Server;
using namespace std::chrono_literals;

constexpr std::uint8_t Quick = 1;
constexpr std::uint8_t Held = 2;
constexpr int Players = 4'096;
/// Fewer than the strangers may hold, so that each puts out a player.
constexpr int Newcomers = 1'000;

/// A plain blocking socket: thousands of them cost a descriptor each and nothing more.
class Peer {
public:
    explicit Peer(int port) : _socket(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{.sin_family = AF_INET, .sin_port = htons(static_cast<std::uint16_t>(port))};
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("Can't connect");
        }
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;
    ~Peer() { close(_socket); }

    void Send(const std::vector<std::uint8_t>& bytes) const {
        (void)send(_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }

    void Ask(std::uint8_t request) const {
        const std::array<std::uint8_t, 5> frame{0, 0, 0, 1, request};
        (void)send(_socket, frame.data(), frame.size(), MSG_NOSIGNAL);
    }

    /// Skips keep-alives. False once the server has closed it.
    bool ReadAnswer() const {
        std::array<std::uint8_t, 4> head{};
        for (;;) {
            if (!ReadAll(head.data(), head.size())) {
                return false;
            }
            if (head != std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}) {
                std::uint8_t payload = 0;
                return ReadAll(&payload, 1);
            }
        }
    }

private:
    bool ReadAll(std::uint8_t* into, std::size_t size) const {
        while (size > 0) {
            const auto got = recv(_socket, into, size, 0);
            if (got <= 0) {
                return false;
            }
            into += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    }

    int _socket;
};

/// What letting in one connection costs the sockets' thread when the connections are full of players, so that each
/// puts out the player that has gone longest without a request served: while they all await no answer (`/0`), and
/// while the worker holds one request and every other player waits for the answer to one of its own (`/1`), so that
/// none may be put out but one that awaits an answer. Each time is of a connection made, the room it made and the
/// put-out player seeing its connection closed.
void RoomMaking(benchmark::State& state) {
    // Each player is a descriptor at both ends.
    rlimit descriptors{};
    getrlimit(RLIMIT_NOFILE, &descriptors);
    descriptors.rlim_cur = descriptors.rlim_max;
    setrlimit(RLIMIT_NOFILE, &descriptors);
    if (descriptors.rlim_cur < 2 * (Players + Newcomers) + 256) {
        state.SkipWithError("Too few descriptors");
        return;
    }
    const bool areAwaiting = state.range(0) == 1;
    std::promise<void> release;
    const auto released = release.get_future().share();
    FrameServer server(0,
                       [released] {
                           return FrameHandler{[released](ByteView request) {
                               if (request[0] == Held) {
                                   released.wait();
                               }
                               return Bytes(request.begin(), request.end());
                           }};
                       },
                       {.MaxConnections = Players});
    std::vector<std::unique_ptr<Peer>> players;
    for (int i = 0; i < Players; ++i) {
        players.push_back(std::make_unique<Peer>(server.Port()));
        players.back()->Ask(Quick);
        players.back()->ReadAnswer();
    }
    // The last player holds the worker; then the others' requests wait.
    if (areAwaiting) {
        players.back()->Ask(Held);
        std::this_thread::sleep_for(100ms);
        for (int i = 0; i + 1 < Players; ++i) {
            players[i]->Ask(Quick);
        }
        std::this_thread::sleep_for(500ms);
    }
    std::size_t next = 0;
    std::vector<std::unique_ptr<Peer>> newcomers;
    for (auto _ : state) {
        newcomers.push_back(std::make_unique<Peer>(server.Port()));
        if (players[next++]->ReadAnswer()) {
            state.SkipWithError("A player was answered instead of put out");
            break;
        }
    }
    release.set_value();
}
BENCHMARK(RoomMaking)
    ->Name("server/room_making")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(Newcomers)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

/// What a connection that takes what the requests being read hold past their bound costs the sockets' thread beside
/// 4,000 logged-in players who hold none: its part of a frame is read and the strangers' part of a frame that has gone
/// longest without progress is closed. Some strangers hold the rest, a kilobyte each, and each one let in takes the
/// place of the one closed.
void HeldBound(benchmark::State& state) {
    constexpr int Players = 4'000;
    constexpr int Holders = 60;
    rlimit descriptors{};
    getrlimit(RLIMIT_NOFILE, &descriptors);
    descriptors.rlim_cur = descriptors.rlim_max;
    setrlimit(RLIMIT_NOFILE, &descriptors);
    if (descriptors.rlim_cur < 2 * (Players + Holders) + 256) {
        state.SkipWithError("Too few descriptors");
        return;
    }
    // Half of a frame, whose whole size it holds.
    constexpr std::uint16_t FrameSize = 1'000;
    std::vector<std::uint8_t> halfAFrame{0, 0, FrameSize >> 8, FrameSize & 0xFF};
    halfAFrame.resize(4 + (FrameSize / 2), Quick);
    FrameServer server(
        0, [] { return FrameHandler{[](ByteView request) { return Bytes(request.begin(), request.end()); }}; },
        {.MaxHeldFrameBytes = Holders * FrameSize + FrameSize / 2});
    std::vector<std::unique_ptr<Peer>> players;
    for (int i = 0; i < Players; ++i) {
        players.push_back(std::make_unique<Peer>(server.Port()));
        players.back()->Ask(Quick);
        players.back()->ReadAnswer();
    }
    std::deque<std::unique_ptr<Peer>> holders;
    for (int i = 0; i < Holders; ++i) {
        holders.push_back(std::make_unique<Peer>(server.Port()));
        holders.back()->Send(halfAFrame);
    }
    std::this_thread::sleep_for(200ms);
    for (auto _ : state) {
        holders.push_back(std::make_unique<Peer>(server.Port()));
        holders.back()->Send(halfAFrame);
        if (holders.front()->ReadAnswer()) {
            state.SkipWithError("The stalest was answered instead of closed");
            break;
        }
        holders.pop_front();
    }
}
BENCHMARK(HeldBound)->Name("server/held_bound")->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace Korvath::Benchmarks
