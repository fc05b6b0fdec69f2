#include "host/server/network/frame_server.h"

#include <array>
#include <atomic>
#include <future>
#include <thread>

#include <gmock/gmock.h>

#include "game_model/commands/commands.h"
#include "gateway/errors.h"
#include "gateway/protocol/frames.h"
#include "host/server/local_server.h"
#include "host/server/support/raw_client.h"
#include "host/server/support/test_client.h"
#include "support/temp_folder.h"
#include "support/waiting.h"

namespace Korvath::Server {
namespace {

using namespace std::chrono_literals;
using Testing::RawClient;

Gateway::Dto::Request NewPlayerLogin() {
    Gateway::Dto::Request request;
    request.mutable_auth();
    return request;
}

/// Whether the next frame that is no keep-alive is the one-byte payload.
bool Answered(RawClient& client, std::uint8_t payload) {
    return client.ReadPastKeepAlives() == Bytes{0, 0, 0, 1} && client.Read(1) == Bytes{payload};
}

TEST(FrameServerTest, KeepAlivesFlowDuringWorkAndAnswersKeepTheirOrder) {
    std::promise<void> release;
    const FrameServer server(0, [released = release.get_future().share()] {
        return FrameHandler{[released](ByteView request) {
            released.wait();
            return Bytes(request.begin(), request.end());
        }};
    });
    RawClient client(server.Port(), {0, 0, 0, 1, 7, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 1, 8});

    EXPECT_TRUE(Gateway::KeepAlive::Is(client.Read(4)));
    release.set_value();

    for (const std::uint8_t payload : {7, 8}) {
        ASSERT_EQ(client.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
        EXPECT_EQ(client.Read(1), Bytes{payload});
    }
}

TEST(FrameServerTest, AConnectionReadsNothingMoreUntilItsAnswerIsTaken) {
    std::promise<void> begun;
    std::promise<void> release;
    const FrameServer server(0, [&, released = release.get_future().share()] {
        return FrameHandler{[&, released](ByteView request) {
            if (request[0] == 1) {
                begun.set_value();
                released.wait();
            }
            return Bytes(request.begin(), request.end());
        }};
    });
    RawClient client(server.Port(), {0, 0, 0, 1, 1});
    begun.get_future().wait();
    // Read while the first is with the worker, the end of what the peer sends would close the connection, and take
    // both answers with it. The next keep-alive comes after the server has seen what was sent.
    client.Send({0, 0, 0, 1, 2});
    client.StopSending();
    const bool isOpen = Gateway::KeepAlive::Is(client.Read(4));
    release.set_value();
    EXPECT_TRUE(isOpen);
    EXPECT_TRUE(Answered(client, 1));
    EXPECT_TRUE(Answered(client, 2));
    EXPECT_EQ(client.ReadPastKeepAlives(), Bytes());
}

TEST(FrameServerTest, OversizedOrBrokenFrameClosesOnlyItsConnection) {
    const Testing::TempFolder folder;
    // No time-out closes a connection here: only its frame does.
    const LocalServer server(
        {.DataFolder = folder.Path(), .Limits = {.FrameTimeout = 1h, .LoginTimeout = 1h, .IdleTimeout = 1h}});
    Testing::TestClient bystander(server.Port());
    bystander.LogIn();

    const Bytes oversized{0, 0x1E, 0x84, 0x81};
    // A stranger's frame is held to the size of a login.
    const Bytes pastAStrangersBound{0, 1, 0, 1};
    const Bytes negative{0x80, 0, 0, 0};
    const Bytes empty{0, 0, 0, 0};
    const Bytes garbage{0, 0, 0, 2, 0xFF, 0xFF};
    const Bytes badBlock{0, 0, 0, 7, 0x12, 5, 0x08, 9, 0x12, 1, 0xF0};
    for (const auto& frame : {oversized, pastAStrangersBound, negative, empty, garbage, badBlock}) {
        EXPECT_EQ(RawClient(server.Port(), frame).ReadPastKeepAlives(), Bytes()) << ToHex(frame);
    }
    RawClient player(server.Port());
    player.SendRequest("login", NewPlayerLogin());
    ASSERT_TRUE(player.ReadAnswer()->response().has_success());
    player.Send(oversized);
    EXPECT_EQ(player.ReadPastKeepAlives(), Bytes());
    EXPECT_EQ(bystander.OnServer().Version.Value(), 1);
}

TEST(FrameServerTest, AFrameBegunOrALoginAwaitedTooLongClosesOnlyThatConnection) {
    const Testing::TempFolder folder;
    // Neither is idle for long enough to be closed for it.
    const LocalServer server(
        {.DataFolder = folder.Path(), .Limits = {.FrameTimeout = 1s, .LoginTimeout = 2s, .IdleTimeout = 1h}});
    Testing::TestClient bystander(server.Port());
    bystander.LogIn();

    RawClient stalling(server.Port());
    stalling.SendRequest("login", NewPlayerLogin());
    ASSERT_TRUE(stalling.ReadAnswer()->response().has_success());
    stalling.Send({0, 0, 0, 100, 1, 2, 3});
    RawClient stranger(server.Port(), {0xFF, 0xFF, 0xFF, 0xFF});

    EXPECT_EQ(stalling.ReadPastKeepAlives(), Bytes());
    EXPECT_EQ(stranger.ReadPastKeepAlives(), Bytes());
    EXPECT_EQ(bystander.OnServer().Version.Value(), 1);
}

TEST(FrameServerTest, ALoginWhoseAnswerIsBeingMadeIsAnsweredThoughItsTimeToLogInRunsOutMeanwhile) {
    std::promise<void> begun;
    std::promise<void> release;
    const FrameServer server(0,
                             [&, released = release.get_future().share()] {
                                 auto isTrusted = std::make_shared<bool>(false);
                                 return FrameHandler{.Answer =
                                                         [&, released, isTrusted](ByteView request) {
                                                             begun.set_value();
                                                             released.wait();
                                                             *isTrusted = true;
                                                             return Bytes(request.begin(), request.end());
                                                         },
                                                     .IsTrusted = [isTrusted] { return *isTrusted; }};
                             },
                             {.LoginTimeout = 100ms});
    RawClient login(server.Port(), {0, 0, 0, 1, 7});
    begun.get_future().wait();
    // The connection is looked at once a second, and sent a keep-alive each time that it is let stay: the second of
    // those after its answer was begun comes from a look past its time to log in.
    login.Read(login.Arrived());
    const bool isLetStay = Gateway::KeepAlive::Is(login.Read(4)) && Gateway::KeepAlive::Is(login.Read(4));
    release.set_value();
    EXPECT_TRUE(isLetStay);
    EXPECT_EQ(login.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(login.Read(1), Bytes{7});
}

TEST(FrameServerTest, AnAnswerReadSlowlyLeavesWholeWhileOneThatIsNoLongerReadIsClosed) {
    // Far more than the system takes of it for a peer that reads little.
    constexpr std::size_t Size = 12'000'000;
    constexpr auto IdleTimeout = 2s;
    const FrameServer server(0, [] { return FrameHandler{[](ByteView request) { return Bytes(Size, request[0]); }}; },
                             {.IdleTimeout = IdleTimeout});
    const Bytes header{0x00, 0xB7, 0x1B, 0x00};
    constexpr std::size_t Piece = 64 * 1024;
    // Each piece is taken well within the time-out, and the whole answer takes far longer than it.
    const auto readSlowly = [&](RawClient& client, std::size_t upTo) {
        std::size_t read = 0;
        while (read < upTo) {
            const auto piece = client.Read(std::min(Piece, upTo - read));
            if (piece.empty()) {
                break;
            }
            read += piece.size();
            std::this_thread::sleep_for(25ms);
        }
        return read;
    };
    RawClient slow(server.Port(), {0, 0, 0, 1, 5}, 4096);
    RawClient stopping(server.Port(), {0, 0, 0, 1, 6}, 4096);
    ASSERT_EQ(stopping.ReadPastKeepAlives(), header);
    ASSERT_EQ(readSlowly(stopping, 4 * Piece), 4 * Piece);
    const auto stopped = std::chrono::steady_clock::now();

    ASSERT_EQ(slow.ReadPastKeepAlives(), header);
    EXPECT_EQ(readSlowly(slow, Size), Size);
    // Read again after more than the idle time-out and the next look at the connections, a second on, without a byte
    // taken: what the system held of it, and no more.
    std::this_thread::sleep_until(stopped + IdleTimeout + 1500ms);
    EXPECT_LT(readSlowly(stopping, Size - 4 * Piece), Size - 4 * Piece);
}

TEST(FrameServerTest, AnAnswerBeingMadeWhenTheServerStopsIsSentAndNothingElseIsBegun) {
    std::promise<void> begun;
    std::promise<void> release;
    std::atomic<int> answered = 0;
    auto server = std::make_unique<FrameServer>(0, [&, released = release.get_future().share()] {
        return FrameHandler{[&, released](ByteView request) {
            if (request[0] == 2) {
                begun.set_value();
                released.wait();
            }
            ++answered;
            return Bytes{request[0]};
        }};
    });
    RawClient bystander(server->Port());
    RawClient asking(server->Port(), {0, 0, 0, 1, 2});
    begun.get_future().wait();
    // Its request waits behind the one being answered.
    RawClient waiting(server->Port(), {0, 0, 0, 1, 3});
    ASSERT_TRUE(Gateway::KeepAlive::Is(waiting.Read(4)));

    std::thread stopping([&] { server.reset(); });
    // The server has begun to stop once it has closed a connection that it owes nothing.
    auto closed = std::async(std::launch::async, [&] { return bystander.ReadPastKeepAlives().empty(); });
    const bool isStopping = closed.wait_for(10s) == std::future_status::ready && closed.get();
    release.set_value();
    stopping.join();

    EXPECT_TRUE(isStopping);
    EXPECT_EQ(asking.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(asking.Read(1), Bytes{2});
    EXPECT_EQ(waiting.ReadPastKeepAlives(), Bytes());
    EXPECT_EQ(answered, 1);
}

TEST(FrameServerTest, AConnectionThatSendsNothingIsClosed) {
    const Testing::TempFolder folder;
    const LocalServer server({.DataFolder = folder.Path(), .Limits = {.LoginTimeout = 1h, .IdleTimeout = 1s}});
    RawClient silent(server.Port());
    silent.SendRequest("login", NewPlayerLogin());
    ASSERT_TRUE(silent.ReadAnswer()->response().has_success());
    EXPECT_EQ(silent.ReadPastKeepAlives(), Bytes());
}

TEST(FrameServerTest, APeerThatSendsOnlyKeepAlivesStaysPastTheIdleTimeOut) {
    constexpr auto IdleTimeout = 3s;
    const FrameServer server(
        0, [] { return FrameHandler{[](ByteView request) { return Bytes(request.begin(), request.end()); }}; },
        {.LoginTimeout = 1h, .IdleTimeout = IdleTimeout});
    RawClient peer(server.Port());
    // Each of the server's keep-alives, a second apart, is answered with one at once: for longer than the time-out,
    // and each well within it.
    for (int look = 0; look < 5; ++look) {
        ASSERT_TRUE(Gateway::KeepAlive::Is(peer.Read(4))) << look;
        peer.Send({0xFF, 0xFF, 0xFF, 0xFF});
    }
    peer.Send({0, 0, 0, 1, 9});
    EXPECT_TRUE(Answered(peer, 9));
}

TEST(FrameServerTest, PastTheBoundOnHeldAnswersTheOneLeftUntakenLongestGoesWhileAReaderGetsItsWhole) {
    // Far more of each answer than the system takes for a peer that reads none, whose receive buffer is small.
    constexpr std::size_t Size = 12'000'000;
    const FrameServer server(0, [&] { return FrameHandler{[&](ByteView request) { return Bytes(Size, request[0]); }}; },
                             {.MaxHeldAnswerBytes = 2 * Size});
    const Bytes header{0x00, 0xB7, 0x1B, 0x00};
    const auto readsWhole = [&](RawClient& client, std::uint8_t payload) {
        return client.ReadPastKeepAlives() == header && client.Read(Size) == Bytes(Size, payload);
    };
    // The next request is sent once part of each answer has arrived, more than the keep-alives before it: the server
    // has then written it, and learns what the system took before it reads the next request. The order in which the
    // answers were left untaken is known however slowly either side runs.
    const auto ask = [&](std::uint8_t payload) {
        auto client = std::make_unique<RawClient>(server.Port(), Bytes{0, 0, 0, 1, payload}, 4096);
        EXPECT_TRUE(Testing::Eventually([&] { return client->Arrived() >= 1024; }));
        return client;
    };
    auto first = ask(1);
    auto second = ask(2);
    // The third's answer takes those held past the bound: the first, left untaken longest, goes.
    auto third = ask(3);
    EXPECT_FALSE(readsWhole(*first, 1));
    EXPECT_TRUE(readsWhole(*second, 2));
    EXPECT_TRUE(readsWhole(*third, 3));
}

/// A server of this many connections whose worker a request of 2 holds until `Release` is set; any other request is
/// echoed. Nobody logs in, and no time to log in runs out: a connection is put out only to make room.
struct HeldServer {
    explicit HeldServer(int maxConnections)
        : Server(0,
                 [this] {
                     return FrameHandler{.Answer =
                                             [this](ByteView request) {
                                                 ++Served[request[0]];
                                                 if (request[0] == 2) {
                                                     Working.set_value();
                                                     Released.wait();
                                                 }
                                                 return Bytes(request.begin(), request.end());
                                             },
                                         .IsTrusted = [] { return false; }};
                 },
                 {.MaxConnections = maxConnections, .LoginTimeout = 1h}) {}

    std::promise<void> Working;
    std::promise<void> Release;
    /// The requests served, by their byte.
    std::array<std::atomic<int>, 256> Served{};
    std::shared_future<void> Released = Release.get_future().share();
    FrameServer Server;
};

TEST(FrameServerTest, AtTheCapANewConnectionPutsOutTheOldestThatHasNotLoggedInAndIsNotWithTheWorker) {
    HeldServer held(3);
    RawClient asking(held.Server.Port(), {0, 0, 0, 1, 2});
    held.Working.get_future().wait();
    RawClient silent(held.Server.Port());
    RawClient later(held.Server.Port());
    ASSERT_TRUE(Gateway::KeepAlive::Is(later.Read(4)));

    // The one whose request the worker holds is older, but passed over.
    RawClient newcomer(held.Server.Port(), {0, 0, 0, 1, 1});
    EXPECT_EQ(silent.ReadPastKeepAlives(), Bytes());
    held.Release.set_value();
    EXPECT_TRUE(Answered(asking, 2));
    EXPECT_TRUE(Answered(newcomer, 1));
    EXPECT_TRUE(Gateway::KeepAlive::Is(later.Read(4)));
}

TEST(FrameServerTest, ARequestWhoseConnectionIsPutOutBeforeItsTurnIsDroppedUnserved) {
    HeldServer held(2);
    RawClient waiting(held.Server.Port());
    RawClient asking(held.Server.Port(), {0, 0, 0, 1, 2});
    held.Working.get_future().wait();
    // Behind the one that the worker holds, and seen by the server before its next keep-alive. Where every connection
    // is with the worker, the oldest is put out.
    waiting.Read(waiting.Arrived());
    waiting.Send({0, 0, 0, 1, 3});
    const bool isWaiting = Gateway::KeepAlive::Is(waiting.Read(4));
    RawClient newcomer(held.Server.Port());
    const bool isPutOut = waiting.ReadPastKeepAlives().empty();
    held.Release.set_value();
    EXPECT_TRUE(isWaiting);
    EXPECT_TRUE(isPutOut);
    EXPECT_TRUE(Answered(asking, 2));
    // Its turn comes after the dropped one's.
    newcomer.Send({0, 0, 0, 1, 4});
    EXPECT_TRUE(Answered(newcomer, 4));
    EXPECT_EQ(held.Served[3], 0);
}

TEST(FrameServerTest, AtTheCapANewcomerGetsInByPuttingOutAStrangerAndNeverAPlayer) {
    const Testing::TempFolder folder;
    // A stranger is put out only to make room, not for its time to log in.
    const LocalServer server({.DataFolder = folder.Path(), .Limits = {.MaxConnections = 3, .LoginTimeout = 1h}});
    Testing::TestClient player(server.Port());
    player.LogIn();
    RawClient oldest(server.Port(), {0xFF, 0xFF, 0xFF, 0xFF});
    RawClient stranger(server.Port());
    ASSERT_TRUE(Gateway::KeepAlive::Is(stranger.Read(4)));

    Testing::TestClient newcomer(server.Port());
    newcomer.LogIn();
    EXPECT_EQ(oldest.ReadPastKeepAlives(), Bytes());
    Testing::TestClient next(server.Port());
    next.LogIn();
    EXPECT_EQ(stranger.ReadPastKeepAlives(), Bytes());

    // Every connection has logged in: one more finds no room, and the players go on.
    RawClient late(server.Port(), {0xFF, 0xFF, 0xFF, 0xFF});
    EXPECT_EQ(late.ReadPastKeepAlives(), Bytes());
    for (auto* client : {&player, &newcomer, &next}) {
        client->Execute<GameModel::ChangeNameCommand>("Kept");
        EXPECT_EQ(client->OnServer().Version.Value(), 2);
    }
}

}  // namespace
}  // namespace Korvath::Server
