#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <numeric>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include <gmock/gmock.h>
#include <malloc.h>

#include "backend/serialization/messages.h"
#include "backend/serialization/serializer.h"
#include "game_model/commands/commands.h"
#include "game_model/commands/developer_commands.h"
#include "game_model/player/kvt_profile.h"
#include "gateway/errors.h"
#include "gateway/protocol/envelopes.h"
#include "gateway/protocol/frames.h"
#include "host/server/catalog/catalog_files.h"
#include "host/server/game/game_service.h"
#include "host/server/local_server.h"
#include "host/server/network/client_session.h"
#include "host/server/network/frame_server.h"
#include "host/server/support/raw_client.h"
#include "host/server/support/test_client.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

using namespace Backend;
using namespace std::chrono_literals;
using GameModel::SkirmishGameStatistics;
using Testing::RawClient;

Gateway::Dto::Request NewPlayerLogin() {
    Gateway::Dto::Request request;
    request.mutable_auth();
    return request;
}

/// Handlers that answer a request with its first byte, a 2 holding the worker until `Release` is set.
struct HeldOnTwo {
    std::function<FrameHandler()> Handlers() {
        return [this, released = Release.get_future().share()] {
            return FrameHandler{[this, released](ByteView request) {
                if (request[0] == 2) {
                    Working.set_value();
                    released.wait();
                }
                return Bytes{request[0]};
            }};
        };
    }

    std::promise<void> Working;
    std::promise<void> Release;
};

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

TEST(FrameServerTest, APeerThatSendsKeepAlivesFasterThanTheGameWouldIsClosed) {
    const FrameServer server(
        0, [] { return FrameHandler{[](ByteView request) { return Bytes(request.begin(), request.end()); }}; });
    const auto keepAlivesThenARequest = [](int keepAlives) {
        Bytes bytes;
        for (int i = 0; i < keepAlives; ++i) {
            Gateway::AppendFrame(bytes, Gateway::KeepAlive::Packet);
        }
        Gateway::AppendFrame(bytes, Bytes{7});
        return bytes;
    };
    // The game sends one after each second without a request: as many as it sends in half a minute may come at once.
    const int most = ConnectionLimits{}.MaxKeepAlivesAhead;
    EXPECT_EQ(RawClient(server.Port(), keepAlivesThenARequest(most)).ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(RawClient(server.Port(), keepAlivesThenARequest(most + 1)).ReadPastKeepAlives(), Bytes());
    EXPECT_EQ(RawClient(server.Port(), keepAlivesThenARequest(100'000)).ReadPastKeepAlives(), Bytes());
}

TEST(FrameServerTest, OversizedOrBrokenFrameClosesOnlyItsConnection) {
    const Testing::TempFolder folder;
    const LocalServer server({.DataFolder = folder.Path()});
    Testing::TestClient bystander(server.Port());
    bystander.LogIn();

    const Bytes oversized{0, 0x1E, 0x84, 0x81};
    const Bytes negative{0x80, 0, 0, 0};
    const Bytes empty{0, 0, 0, 0};
    const Bytes garbage{0, 0, 0, 2, 0xFF, 0xFF};
    const Bytes badBlock{0, 0, 0, 7, 0x12, 5, 0x08, 9, 0x12, 1, 0xF0};
    for (const auto& frame : {oversized, negative, empty, garbage, badBlock}) {
        EXPECT_EQ(RawClient(server.Port(), frame).ReadPastKeepAlives(), Bytes()) << ToHex(frame);
    }
    EXPECT_EQ(bystander.OnServer().Version.Value(), 1);
}

TEST(FrameServerTest, AFrameBegunOrALoginAwaitedTooLongClosesOnlyThatConnection) {
    const Testing::TempFolder folder;
    const LocalServer server({.DataFolder = folder.Path(), .Limits = {.FrameTimeout = 1s, .LoginTimeout = 2s}});
    Testing::TestClient bystander(server.Port());
    bystander.LogIn();

    RawClient stalling(server.Port());
    stalling.SendRequest("login", NewPlayerLogin());
    ASSERT_TRUE(stalling.ReadAnswer()->response().has_success());
    stalling.Send({0, 0, 0, 100, 1, 2, 3});
    RawClient stranger(server.Port(), {0xFF, 0xFF, 0xFF, 0xFF});
    // A stranger's frame is held to the size of a login.
    RawClient oversized(server.Port(), {0, 1, 0, 0});

    EXPECT_EQ(oversized.ReadPastKeepAlives(), Bytes());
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
    // The connection is looked at once a second: at least once while its answer is being made.
    std::this_thread::sleep_for(1500ms);
    release.set_value();
    EXPECT_EQ(login.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(login.Read(1), Bytes{7});
}

TEST(FrameServerTest, PastTheBoundOnHeldRequestsTheConnectionWhoseAnswerIsBeingMadeKeepsIt) {
    HeldOnTwo worker;
    const FrameServer server(0, worker.Handlers(), {.MaxHeldFrameBytes = 1000});
    Bytes large{0, 0, 0x03, 0x20};
    large.resize(4 + 800, 2);
    RawClient working(server.Port(), large);
    worker.Working.get_future().wait();

    // Together past the bound, though the larger request is the one being answered.
    Bytes small{0, 0, 0x01, 0x2C};
    small.resize(4 + 300, 3);
    RawClient over(server.Port(), small);
    EXPECT_EQ(over.ReadPastKeepAlives(), Bytes());
    worker.Release.set_value();
    EXPECT_EQ(working.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(working.Read(1), Bytes{2});
}

TEST(FrameServerTest, PastTheBoundOnHeldRequestsThoseThatBeganFramesAndStoppedGoWhileTheSenderOfALargerOneStays) {
    const FrameServer server(
        0, [] { return FrameHandler{[](ByteView request) { return Bytes{request[0]}; }}; },
        {.FrameTimeout = 60s, .LoginTimeout = 60s, .IdleTimeout = 60s, .MaxHeldFrameBytes = 70'000});
    // Four peers each begin a frame of 16,000 bytes, send all but two of them and stop: 64,000 held, within the bound.
    Bytes begun{0, 0, 0x3E, 0x80};
    begun.resize(4 + 15'998, 3);
    std::vector<std::unique_ptr<RawClient>> stopped;
    for (int i = 0; i < 4; ++i) {
        stopped.push_back(std::make_unique<RawClient>(server.Port(), begun));
    }
    // One of them sends a byte more: that takes it on by a byte's time, not to when it came.
    stopped.front()->Send({3});
    // Once a request sent after them is answered, the server has read what they sent.
    RawClient after(server.Port(), {0, 0, 0, 1, 5});
    ASSERT_EQ(after.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    ASSERT_EQ(after.Read(1), Bytes{5});

    // A request of 64,000 bytes, four times as large as any of theirs, takes what is held past the bound as soon as it
    // begins to arrive, and stays past it with any three of them.
    RawClient sender(server.Port(), {0, 0, 0xFA, 0x00});
    for (int piece = 0; piece < 64; ++piece) {
        sender.Send(Bytes(1000, 7));
    }
    EXPECT_EQ(sender.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(sender.Read(1), Bytes{7});
    for (auto& peer : stopped) {
        EXPECT_EQ(peer->ReadPastKeepAlives(), Bytes());
    }
}

/// A server whose worker a request of 2 holds until it is let go, beside which a few frames pass the bound on what the
/// requests being read may hold together.
class HeldRequests : public testing::Test {
protected:
    HeldRequests() { _worker.Working.get_future().wait(); }
    ~HeldRequests() override { LetGo(); }

    [[nodiscard]] int Port() const { return _server.Port(); }

    /// The request that held the worker is answered, and then the one that waited, with its first byte.
    void ExpectAnsweredOnceLetGo(RawClient& waiting, std::uint8_t payload) {
        LetGo();
        EXPECT_EQ(_busy.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
        EXPECT_EQ(_busy.Read(1), Bytes{2});
        EXPECT_EQ(waiting.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
        EXPECT_EQ(waiting.Read(1), Bytes{payload});
    }

private:
    void LetGo() {
        if (!std::exchange(_isLetGo, true)) {
            _worker.Release.set_value();
        }
    }

    HeldOnTwo _worker;
    const FrameServer _server{0,
                              _worker.Handlers(),
                              {.MaxConnections = 64,
                               .FrameTimeout = 60s,
                               .LoginTimeout = 60s,
                               .IdleTimeout = 60s,
                               .MaxHeldFrameBytes = 70'000}};
    RawClient _busy{_server.Port(), {0, 0, 0, 1, 2}};
    bool _isLetGo = false;
};

TEST_F(HeldRequests, PastTheBoundASmallRequestThatWaitsForTheWorkerStaysWhileBegunFramesGo) {
    // A small request that waits its turn, having gone longer without progress than any frame begun after it.
    RawClient waiting(Port(), {0, 0, 0, 1, 5});
    std::this_thread::sleep_for(100ms);
    // Five peers each begin a frame of 16,000 bytes and stop two bytes short: the fifth takes what is held past the
    // bound, and one of theirs goes, the one that began first.
    Bytes begun{0, 0, 0x3E, 0x80};
    begun.resize(4 + 15'998, 3);
    std::vector<std::unique_ptr<RawClient>> stopped;
    for (int i = 0; i < 5; ++i) {
        stopped.push_back(std::make_unique<RawClient>(Port(), begun));
    }
    EXPECT_EQ(stopped.front()->ReadPastKeepAlives(), Bytes());

    ExpectAnsweredOnceLetGo(waiting, 5);
}

TEST_F(HeldRequests, PastTheBoundALargeRequestThatWaitsForTheWorkerStaysWhileAFrameBegunAfterItGoes) {
    // A request of 20,000 bytes, far more than a connection's share of the bound, that arrives whole and waits its
    // turn for longer than the frame begun after it has gone without progress.
    Bytes whole{0, 0, 0x4E, 0x20};
    whole.resize(4 + 20'000, 5);
    RawClient waiting(Port(), whole);
    std::this_thread::sleep_for(100ms);
    // A peer begins a frame of 51,000 bytes, which takes what is held past the bound as it arrives: the frame being
    // read goes, though it is the one that has made progress last.
    Bytes begun{0, 0, 0xC7, 0x38};
    begun.resize(4 + 30'000, 3);
    RawClient sending(Port(), begun);
    EXPECT_EQ(sending.ReadPastKeepAlives(), Bytes());

    ExpectAnsweredOnceLetGo(waiting, 5);
}

/// A server whose answers are each a megabyte of the request's byte, far more than the system takes of one for a peer
/// that reads none, and that holds two and a half of them past the system's buffers. A request of 0 is answered with
/// that byte alone.
class HeldAnswers : public testing::Test {
protected:
    static constexpr std::size_t Size = 1'000'000;
    static inline const Bytes Header{0x00, 0x0F, 0x42, 0x40};

    /// Once its answer is handed out and those held past the bound beside it have gone: the answer to a request sent
    /// after its answer was made comes only after that.
    std::unique_ptr<RawClient> Ask(std::uint8_t payload, int receiveBufferSize = 0) {
        auto client = std::make_unique<RawClient>(_server.Port(), Bytes{0, 0, 0, 1, payload}, receiveBufferSize);
        {
            std::unique_lock guard(_lock);
            _answered.wait(guard, [&] { return _made == payload; });
        }
        RawClient after(_server.Port(), {0, 0, 0, 1, 0});
        EXPECT_EQ(after.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
        EXPECT_EQ(after.Read(1), Bytes{0});
        return client;
    }

    static bool ReadsWhole(RawClient& client, std::uint8_t payload) {
        return client.ReadPastKeepAlives() == Header && client.Read(Size) == Bytes(Size, payload);
    }

private:
    std::mutex _lock;
    std::condition_variable _answered;
    int _made = 0;
    const FrameServer _server{0,
                              [this] {
                                  return FrameHandler{[this](ByteView request) {
                                      if (request[0] == 0) {
                                          return Bytes{0};
                                      }
                                      const std::lock_guard guard(_lock);
                                      ++_made;
                                      _answered.notify_all();
                                      return Bytes(Size, request[0]);
                                  }};
                              },
                              {.MaxHeldAnswerBytes = 2 * Size + Size / 2}};
};

TEST_F(HeldAnswers, PastTheBoundThoseLeftUnreadLongestGoWhileAReaderGetsItsWhole) {
    // None of the three reads: the third's answer takes the answers held past the bound, and the oldest goes.
    auto first = Ask(1);
    auto second = Ask(2);
    auto third = Ask(3);
    // One that reads comes last, and its answer too takes them past the bound: the oldest left goes, not the reader.
    auto reader = Ask(4);
    EXPECT_TRUE(ReadsWhole(*reader, 4));

    EXPECT_FALSE(ReadsWhole(*first, 1));
    EXPECT_FALSE(ReadsWhole(*second, 2));
    EXPECT_TRUE(ReadsWhole(*third, 3));
}

TEST_F(HeldAnswers, PastTheBoundAPeerWhoseLargeBufferTheSystemFillsIsNoReaderAndGoesAsTheOldest) {
    // The first's receive buffer takes some 400 KB of its answer while the system fills it, none of it read: that is
    // no reading, so it stays the oldest and goes first, before the second, whose buffer is small.
    auto filled = Ask(1, 212'992);
    auto second = Ask(2, 4096);
    auto third = Ask(3, 4096);

    EXPECT_FALSE(ReadsWhole(*filled, 1));
    EXPECT_TRUE(ReadsWhole(*second, 2));
    EXPECT_TRUE(ReadsWhole(*third, 3));
}

TEST_F(HeldAnswers, PastTheBoundAReaderOfTheOldestKeepsItWhileThoseThatReadNoneGo) {
    // The reader's answer is the oldest held, and the system holds little of any: the reader takes a piece before each
    // of the others' answers takes those held past the bound, and reads it whole in the end.
    auto reader = Ask(1, 4096);
    ASSERT_EQ(reader->ReadPastKeepAlives(), Header);
    constexpr std::size_t Piece = 16 * 1024;
    Bytes read;
    std::vector<std::unique_ptr<RawClient>> others;
    for (std::uint8_t payload = 2; payload <= 8; ++payload) {
        const auto piece = reader->Read(Piece);
        read.insert(read.end(), piece.begin(), piece.end());
        others.push_back(Ask(payload, 4096));
    }
    const auto rest = reader->Read(Size - read.size());
    read.insert(read.end(), rest.begin(), rest.end());
    EXPECT_EQ(read.size(), Size);
    EXPECT_TRUE(read == Bytes(Size, 1));

    // Of those that read none, the last alone is left, with the reader's answer and its own within the bound.
    std::vector<std::uint8_t> readWhole;
    for (std::uint8_t payload = 2; payload <= 8; ++payload) {
        if (ReadsWhole(*others[payload - 2], payload)) {
            readWhole.push_back(payload);
        }
    }
    EXPECT_EQ(readWhole, std::vector<std::uint8_t>{8});
}

TEST_F(HeldAnswers, PastTheBoundAReaderSlowerThanTheAnswersLeftUnreadAreRenewedKeepsItsAnswerWhileTheyGo) {
    // The reader takes a piece of its answer and then takes none while eight more answers come that nobody reads, each
    // of a fresh connection and each taking those held past the bound: between two of its pieces every other answer
    // held is renewed, so that each was handed after the reader was last seen taking. It has read for a while first,
    // as a slow reader of a large answer has by the time such answers go past it.
    auto reader = Ask(1, 4096);
    ASSERT_EQ(reader->ReadPastKeepAlives(), Header);
    constexpr std::size_t Piece = 16 * 1024;
    Bytes read;
    const auto readPiece = [&](std::size_t size) {
        const auto piece = reader->Read(size);
        read.insert(read.end(), piece.begin(), piece.end());
        return !piece.empty();
    };
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(readPiece(Piece));
        std::this_thread::sleep_for(50ms);
    }
    std::vector<std::unique_ptr<RawClient>> others;
    std::uint8_t payload = 2;
    for (int round = 0; round < 4; ++round) {
        for (int i = 0; i < 8; ++i) {
            others.push_back(Ask(payload++, 4096));
        }
        ASSERT_TRUE(readPiece(Piece)) << "closed after " << read.size() << " bytes, in round " << round;
    }
    readPiece(Size - read.size());
    EXPECT_EQ(read.size(), Size);
    EXPECT_TRUE(read == Bytes(Size, 1));

    // Of those that read none, the last alone is left, with the reader's answer and its own within the bound.
    std::vector<std::uint8_t> readWhole;
    for (std::size_t i = 0; i < others.size(); ++i) {
        if (ReadsWhole(*others[i], static_cast<std::uint8_t>(i + 2))) {
            readWhole.push_back(static_cast<std::uint8_t>(i + 2));
        }
    }
    EXPECT_EQ(readWhole, std::vector<std::uint8_t>{static_cast<std::uint8_t>(payload - 1)});
}

TEST(FrameServerTest, AnswersTravelInSegmentsNoLargerThanAnOrdinaryNetworksSoThatAReaderMakesRoomInSmallSteps) {
    // A peer's system tells that its reader made room only in steps of about a segment, and on loopback one segment
    // may hold 64 KiB, a reader's whole receive buffer: the reader would show nothing of its reading for as long as
    // reading that takes it, and past the bound on answers it would go meanwhile as one that reads none.
    const FrameServer server(0, [] { return FrameHandler{[](ByteView) { return Bytes(200'000, 1); }}; });
    RawClient reader(server.Port(), {0, 0, 0, 1, 5}, 64 * 1024);
    ASSERT_EQ(reader.ReadPastKeepAlives(), (Bytes{0x00, 0x03, 0x0D, 0x40}));
    ASSERT_EQ(reader.Read(200'000), Bytes(200'000, 1));
    EXPECT_GT(reader.ReceivedSegmentSize(), 0);
    EXPECT_LE(reader.ReceivedSegmentSize(), 1460);
}

TEST(FrameServerTest, AnAnswerReadSlowlyLeavesWholeWhileOneThatIsNoLongerReadIsClosed) {
    // Far more than the system holds of it for a peer that reads little: some 140 KB here.
    constexpr std::size_t Size = 1'900'000;
    const FrameServer server(0, [] { return FrameHandler{[](ByteView request) { return Bytes(Size, request[0]); }}; },
                             {.WriteTimeout = 500ms});
    const Bytes header{0x00, 0x1C, 0xFD, 0xE0};
    constexpr std::size_t Piece = 16 * 1024;
    // Each piece is taken well within the timeout, and the whole answer takes far longer than it.
    const auto readSlowly = [&](RawClient& client, std::size_t upTo) {
        std::size_t read = 0;
        while (read < upTo) {
            const auto piece = client.Read(std::min(Piece, upTo - read));
            if (piece.empty()) {
                break;
            }
            read += piece.size();
            std::this_thread::sleep_for(20ms);
        }
        return read;
    };
    RawClient slow(server.Port(), {0, 0, 0, 1, 5}, 4096);
    RawClient stopping(server.Port(), {0, 0, 0, 1, 6}, 4096);
    ASSERT_EQ(stopping.ReadPastKeepAlives(), header);
    ASSERT_EQ(readSlowly(stopping, 4 * Piece), 4 * Piece);

    ASSERT_EQ(slow.ReadPastKeepAlives(), header);
    EXPECT_EQ(readSlowly(slow, Size), Size);
    // Read again after more than the timeout without a byte taken: what the system held of it, and no more.
    EXPECT_LT(readSlowly(stopping, Size), Size - 4 * Piece);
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

/// A request of one kind without fields, as `&Request::mutable_get_player`.
template <typename Kind>
Gateway::Dto::Request RequestOf(Kind kind) {
    Gateway::Dto::Request request;
    (void)(request.*kind)();
    return request;
}

/// One connection of a client that makes players by the dozen: it logs in, with a token or without, and answers for
/// the token that it holds.
struct Holder {
    Holder(int port, const std::string& token) : Client(port) {
        auto login = NewPlayerLogin();
        if (!token.empty()) {
            login.mutable_auth()->mutable_factors()->mutable_install_token()->set_value(token);
        }
        Client.SendRequest("login", login);
        // Empty if the server hung up.
        if (const auto answer = Client.ReadAnswer();
            answer && answer->response().success().auth().has_authenticated()) {
            Token = token.empty() ? answer->response().success().auth().authenticated().unused().install_token().value()
                                  : token;
        }
    }

    /// A real request, which the server serves.
    void Ask() {
        Client.SendRequest("player", RequestOf(&Gateway::Dto::Request::mutable_get_player));
        const auto answer = Client.ReadAnswer();
        EXPECT_TRUE(answer && answer->response().has_success());
    }

    void Rename(const std::string& name) {
        Gateway::Dto::Request request;
        auto& command = *request.mutable_execute_command()->mutable_command()->mutable_custom();
        command.set_type_full_name(std::string(GameModel::ChangeNameCommand::TypeName));
        command.set_json(GameModel::ChangeNameCommand(name).ToJson());
        request.mutable_execute_command()->set_transactionid("rename");
        Client.SendRequest("rename", request);
        const auto answer = Client.ReadAnswer();
        EXPECT_TRUE(answer && answer->response().has_success());
    }

    RawClient Client;
    std::string Token;
};

/// The token of a player named "Returning", who has logged out.
std::string ReturningPlayer(int port) {
    Testing::TestClient before(port);
    auto token = before.LogIn();
    before.Execute<GameModel::ChangeNameCommand>("Returning");
    return token;
}

TEST(FrameServerTest, PastTheBoundTheConnectionLongestWithoutARequestServedMakesRoom) {
    const Testing::TempFolder folder;
    const LocalServer server({.DataFolder = folder.Path(), .Limits = {.MaxConnections = 3}});
    std::vector<std::unique_ptr<Testing::TestClient>> players;
    const auto join = [&] {
        players.push_back(std::make_unique<Testing::TestClient>(server.Port()));
        players.back()->LogIn();
    };
    join();
    join();
    // Neither keep-alives nor refused requests count: only the stranger's opening, which came before the players' last
    // requests.
    RawClient stranger(server.Port(), {0xFF, 0xFF, 0xFF, 0xFF});
    stranger.SendRequest("player", RequestOf(&Gateway::Dto::Request::mutable_get_player));
    const auto refused = stranger.ReadAnswer();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->response().error().code(), Gateway::ErrorCodes::NotAuthenticated);
    for (const auto& player : players) {
        EXPECT_EQ(player->OnServer().Version.Value(), 1);
    }
    join();
    EXPECT_EQ(stranger.ReadPastKeepAlives(), Bytes());
    for (const auto& player : players) {
        EXPECT_EQ(player->OnServer().Version.Value(), 1);
    }
    // Past the bound a newcomer is still let in and served, and the player served longest ago makes room: a refused
    // request does not count.
    EXPECT_ANY_THROW(players[0]->Execute<GameModel::UpgradeRobotCommand>(999));
    const Holder newcomer(server.Port(), "");
    EXPECT_FALSE(newcomer.Token.empty());
    EXPECT_ANY_THROW(players[0]->OnServer());
    for (const auto& player : {players[1].get(), players[2].get()}) {
        EXPECT_EQ(player->OnServer().Version.Value(), 1);
    }
}

TEST(FrameServerTest, AConnectionAwaitingItsAnswerIsNotPutOutToMakeRoom) {
    const struct {
        const char* Name;
        /// Whether the others ask too, behind the first, so that every player awaits an answer.
        bool DoAllAsk;
    } cases[] = {{"while another awaits none", false}, {"while every other awaits one too", true}};
    for (const auto& asking : cases) {
        // A payload of 2 holds the worker until it is released; any other is echoed.
        std::promise<void> working;
        std::promise<void> release;
        std::promise<void> newcomerIn;
        int made = 0;
        const FrameServer server(0,
                                 [&, released = release.get_future().share()] {
                                     // Made only once the room for the connection has been made.
                                     if (++made == 5) {
                                         newcomerIn.set_value();
                                     }
                                     return FrameHandler{[&, released](ByteView request) {
                                         if (request[0] == 2) {
                                             working.set_value();
                                             released.wait();
                                         }
                                         return Bytes(request.begin(), request.end());
                                     }};
                                 },
                                 {.MaxConnections = 4});
        const auto answered = [](RawClient& client, std::uint8_t payload) {
            return client.ReadPastKeepAlives() == Bytes{0, 0, 0, 1} && client.Read(1) == Bytes{payload};
        };
        std::vector<std::unique_ptr<RawClient>> players;
        for (int i = 0; i < 4; ++i) {
            players.push_back(std::make_unique<RawClient>(server.Port(), Bytes{0, 0, 0, 1, 1}));
            ASSERT_TRUE(answered(*players.back(), 1)) << asking.Name;
        }
        // The first has gone longest without an answer, and now waits for the one being made.
        players[0]->Send({0, 0, 0, 1, 2});
        working.get_future().wait();
        if (asking.DoAllAsk) {
            for (int i = 1; i < 4; ++i) {
                players[i]->Send({0, 0, 0, 1, 3});
            }
            // By its first keep-alive every request before it has long arrived.
            ASSERT_TRUE(Gateway::KeepAlive::Is(players.back()->Read(4))) << asking.Name;
        }

        RawClient newcomer(server.Port(), {0, 0, 0, 1, 1});
        const bool isIn = newcomerIn.get_future().wait_for(10s) == std::future_status::ready;
        release.set_value();
        ASSERT_TRUE(isIn) << asking.Name;
        ASSERT_TRUE(answered(*players[0], 2)) << asking.Name;
        EXPECT_TRUE(answered(newcomer, 1)) << asking.Name;
        // The next longest without an answer makes room, and its request, not yet begun, is dropped with it.
        EXPECT_EQ(players[1]->ReadPastKeepAlives(), Bytes()) << asking.Name;
        for (int i = 2; asking.DoAllAsk && i < 4; ++i) {
            EXPECT_TRUE(answered(*players[i], 3)) << asking.Name;
        }
    }
}

TEST(FrameServerTest, StrangersPastTheirRoomGoTheLastAnsweredFirstThenThoseNotHeardYetInTheOrderTheyCame) {
    // Nobody is ever trusted, so each answer leaves its stranger holding no request; two is a quarter of the bound.
    const FrameServer server(0,
                             [] {
                                 return FrameHandler{
                                     [](ByteView request) { return Bytes(request.begin(), request.end()); },
                                     [] { return false; }};
                             },
                             {.MaxConnections = 8, .LoginTimeout = 120s, .IdleTimeout = 120s});
    const auto answered = [](RawClient& client) {
        client.Send({0, 0, 0, 1, 7});
        return client.ReadPastKeepAlives() == Bytes{0, 0, 0, 1} && client.Read(1) == Bytes{7};
    };
    std::vector<std::unique_ptr<RawClient>> strangers;
    const auto comes = [&] { strangers.push_back(std::make_unique<RawClient>(server.Port())); };
    comes();
    comes();
    // Each answered after the one before it, the first twice, so that their order is not the order they came in.
    ASSERT_TRUE(answered(*strangers[0]));
    ASSERT_TRUE(answered(*strangers[1]));
    ASSERT_TRUE(answered(*strangers[0]));
    // Each newcomer past the room puts out one.
    for (const int gone : {0, 1, 2, 3}) {
        comes();
        EXPECT_EQ(strangers[gone]->ReadPastKeepAlives(), Bytes()) << gone;
    }
    EXPECT_TRUE(answered(*strangers[4]));
    EXPECT_TRUE(answered(*strangers[5]));
}

TEST(FrameServerTest, StrangersWhoLogInWithoutATokenAndHoldEveryConnectionKeepNeitherAPlayerNorANewcomerOut) {
    const Testing::TempFolder folder;
    const LocalServer server({.DataFolder = folder.Path(), .Limits = {.MaxConnections = 6}});
    const auto token = ReturningPlayer(server.Port());
    std::vector<std::unique_ptr<Holder>> strangers;
    for (int i = 0; i < 6; ++i) {
        strangers.push_back(std::make_unique<Holder>(server.Port(), ""));
        ASSERT_FALSE(strangers.back()->Token.empty());
    }
    for (const auto& stranger : strangers) {
        stranger->Client.Send({0xFF, 0xFF, 0xFF, 0xFF});
        stranger->Client.SendRequest("alive", RequestOf(&Gateway::Dto::Request::mutable_keep_alive));
        const auto refused = stranger->Client.ReadAnswer();
        ASSERT_TRUE(refused && refused->response().has_error());
    }

    Testing::TestClient returning(server.Port());
    EXPECT_EQ(returning.LogIn(token), token);
    EXPECT_EQ(returning.Profile().Name(), "Returning");
    Testing::TestClient newcomer(server.Port());
    newcomer.LogIn();
    newcomer.Execute<GameModel::ChangeNameCommand>("Newcomer");
    EXPECT_EQ(newcomer.Profile().Name(), "Newcomer");
    returning.Execute<GameModel::ChangeNameCommand>("Back");
    EXPECT_EQ(returning.Profile().Name(), "Back");
}

TEST(FrameServerTest, AFloodOfConnectionsThatNeverLogInPutsOutNoMorePlayersThanTheStrangersRoom) {
    const Testing::TempFolder folder;
    // Strangers may hold a quarter of the connections: two.
    const LocalServer server({.DataFolder = folder.Path(), .Limits = {.MaxConnections = 8}});
    std::vector<std::unique_ptr<Holder>> players;
    for (int i = 0; i < 8; ++i) {
        players.push_back(std::make_unique<Holder>(server.Port(), ""));
        ASSERT_FALSE(players.back()->Token.empty());
    }
    std::vector<std::unique_ptr<RawClient>> flood;
    for (int i = 0; i < 30; ++i) {
        flood.push_back(std::make_unique<RawClient>(server.Port()));
    }
    // Answered only once every connection before it has been let in.
    flood.back()->SendRequest("player", RequestOf(&Gateway::Dto::Request::mutable_get_player));
    ASSERT_TRUE(flood.back()->ReadAnswer());

    int stayed = 0;
    for (const auto& player : players) {
        player->Client.SendRequest("player", RequestOf(&Gateway::Dto::Request::mutable_get_player));
        stayed += player->Client.ReadAnswer().has_value() ? 1 : 0;
    }
    EXPECT_EQ(stayed, 6);
    // A newcomer amid the flood keeps its room until its login is answered.
    const Holder newcomer(server.Port(), "");
    EXPECT_FALSE(newcomer.Token.empty());
}

TEST(FrameServerTest, AStrangersLoginThatHasArrivedIsAnsweredHoweverManyStrangersComeAfterIt) {
    // The login keeps the worker until it is let go.
    constexpr std::uint8_t Login = 1;
    constexpr std::uint8_t Other = 2;
    const struct {
        const char* Name;
        Bytes Sent;
        int Comers;
    } cases[] = {
        // Each that comes puts out the first of the two before it, which hold no request.
        {"nothing", {}, 12},
        {"the first bytes of a login", {0, 0, 0}, 12},
        // Those with a request take the free connections, beside the login, and put out nobody.
        {"a request that waits behind the login", {0, 0, 0, 1, Other}, 6},
        // Past them, one that waits goes, but not the login whose answer is being made, though it would make a new
        // player.
        {"more requests than there are connections", {0, 0, 0, 1, Other}, 10},
    };
    for (const auto& comers : cases) {
        std::promise<void> begun;
        std::promise<void> release;
        // Strangers that hold no request may hold a quarter of the connections: two.
        const FrameServer server(0,
                                 [&begun, released = release.get_future().share()] {
                                     auto isTrusted = std::make_shared<bool>(false);
                                     return FrameHandler{[&begun, released, isTrusted](ByteView request) {
                                                             if (request[0] == Login) {
                                                                 begun.set_value();
                                                                 released.wait();
                                                                 *isTrusted = true;
                                                             }
                                                             return Bytes(request.begin(), request.end());
                                                         },
                                                         [isTrusted] { return *isTrusted; }, [] { return true; },
                                                         // As a login without a token.
                                                         [](ByteView request) {
                                                             return RequestSort{.MakesNewPlayer = request[0] == Login};
                                                         }};
                                 },
                                 {.MaxConnections = 8});
        RawClient arriving(server.Port(), {0, 0, 0, 1, Login});
        begun.get_future().wait();

        std::vector<std::unique_ptr<RawClient>> after;
        for (int i = 0; i < comers.Comers; ++i) {
            after.push_back(std::make_unique<RawClient>(server.Port(), comers.Sent));
        }
        const bool hasRequest = comers.Sent.size() > 4;
        if (!hasRequest) {
            EXPECT_EQ(after[comers.Comers - 3]->ReadPastKeepAlives(), Bytes()) << comers.Name;
        }
        release.set_value();
        EXPECT_EQ(arriving.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1})) << comers.Name;
        EXPECT_EQ(arriving.Read(1), Bytes{Login}) << comers.Name;
        int answered = 0;
        for (const auto& comer : after) {
            if (hasRequest && comer->ReadPastKeepAlives() == Bytes{0, 0, 0, 1}) {
                EXPECT_EQ(comer->Read(1), Bytes{Other}) << comers.Name;
                ++answered;
            }
        }
        if (hasRequest) {
            // More when the worker answers some before the last of them are let in.
            EXPECT_GE(answered, std::min(comers.Comers, 7)) << comers.Name;
        }
    }
}

TEST(FrameServerTest, ALoginThatArrivedWhileTheServerWasBusyIsNotPutOutAsAConnectionThatSentNothing) {
    constexpr std::uint8_t Login = 1;
    std::promise<void> held;
    std::promise<void> release;
    int made = 0;
    // Strangers that hold no request may hold a quarter of the connections: two. Making the second connection's
    // handler holds up the sockets' thread.
    const FrameServer server(0,
                             [&, released = release.get_future().share()] {
                                 if (made++ == 1) {
                                     held.set_value();
                                     released.wait();
                                 }
                                 // The login's answer logs its connection in.
                                 auto isTrusted = std::make_shared<bool>(false);
                                 return FrameHandler{.Answer =
                                                         [isTrusted](ByteView request) {
                                                             *isTrusted = true;
                                                             return Bytes(request.begin(), request.end());
                                                         },
                                                     .IsTrusted = [isTrusted] { return *isTrusted; }};
                             },
                             {.MaxConnections = 8});
    RawClient arriving(server.Port());
    RawClient silent(server.Port());
    held.get_future().wait();
    // While the server is busy, the login arrives whole, and two more come that send nothing: the first finds the
    // strangers' room full.
    arriving.Send({0, 0, 0, 1, Login});
    RawClient first(server.Port());
    RawClient second(server.Port());
    release.set_value();
    EXPECT_EQ(arriving.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(arriving.Read(1), Bytes{Login});
    // The room is made of those that hold nothing, the oldest first.
    EXPECT_EQ(silent.ReadPastKeepAlives(), Bytes());
}

constexpr std::uint8_t HeldRequest = 1;
constexpr std::uint8_t LoginRequest = 2;
constexpr std::uint8_t OtherRequest = 3;

/// Holds the worker with the first request whose payload is `Hold` until `release` is set; a login logs its connection
/// in; any other request is echoed.
FrameServer HoldingServer(std::promise<void>& begun, std::promise<void>& release, const ConnectionLimits& limits = {}) {
    return FrameServer(
        0,
        [&begun, released = release.get_future().share()] {
            auto isTrusted = std::make_shared<bool>(false);
            return FrameHandler{.Answer =
                                    [&begun, released, isTrusted](ByteView request) {
                                        if (request[0] == HeldRequest) {
                                            begun.set_value();
                                            released.wait();
                                        }
                                        *isTrusted = *isTrusted || request[0] == LoginRequest;
                                        return Bytes(request.begin(), request.end());
                                    },
                                .IsTrusted = [isTrusted] { return *isTrusted; }};
        },
        limits);
}

TEST(FrameServerTest, KeepAlivesThatTheGameSentWhileItsRequestWaitedAreReadTogetherAndKeepItsConnection) {
    std::promise<void> begun;
    std::promise<void> release;
    const auto server = HoldingServer(begun, release, {.MaxKeepAlivesAhead = 1});
    Bytes held;
    Gateway::AppendFrame(held, Bytes{HeldRequest});
    RawClient client(server.Port(), held);
    // One that is read all along saves none of that time for later.
    RawClient idle(server.Port());
    begun.get_future().wait();
    // One after each second without a request, none of them read until the answer has gone.
    Bytes keepAlive;
    Gateway::AppendFrame(keepAlive, Gateway::KeepAlive::Packet);
    for (int i = 0; i < 2; ++i) {
        std::this_thread::sleep_for(1s);
        client.Send(keepAlive);
    }
    release.set_value();
    ASSERT_EQ(client.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(client.Read(1), Bytes{HeldRequest});

    Bytes next;
    Gateway::AppendFrame(next, Bytes{OtherRequest});
    client.Send(next);
    ASSERT_EQ(client.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(client.Read(1), Bytes{OtherRequest});

    Bytes burst;
    for (int i = 0; i < 3; ++i) {
        Gateway::AppendFrame(burst, Gateway::KeepAlive::Packet);
    }
    burst.insert(burst.end(), next.begin(), next.end());
    idle.Send(burst);
    EXPECT_EQ(idle.ReadPastKeepAlives(), Bytes());
}

TEST(FrameServerTest, ConnectionsWhoseClientsLeftWhileTheirRequestsWaitedMakeRoomBeforeALoginStillOnItsWay) {
    const struct {
        const char* Name;
        bool Reset;
    } cases[] = {{"closed", false}, {"reset", true}};
    for (const auto& leaving : cases) {
        std::promise<void> begun;
        std::promise<void> release;
        const auto server = HoldingServer(begun, release, {.MaxConnections = 16});
        RawClient holding(server.Port(), {0, 0, 0, 1, HeldRequest});
        begun.get_future().wait();
        // Every other connection holds a request that waits for the worker; its client then leaves without reading.
        std::vector<std::unique_ptr<RawClient>> flood;
        for (int i = 0; i < 15; ++i) {
            flood.push_back(std::make_unique<RawClient>(server.Port(), Bytes{0, 0, 0, 1, OtherRequest}));
        }
        // By its first keep-alive every request before it has long arrived. Those that read theirs close without a
        // reset.
        for (const auto& client : flood) {
            ASSERT_TRUE(Gateway::KeepAlive::Is(client->Read(4))) << leaving.Name;
        }
        for (const auto& client : flood) {
            client->HangUp(leaving.Reset);
        }
        // More keep coming that do the same, and logins arrive a little after their connections.
        std::vector<std::unique_ptr<RawClient>> logins;
        for (int i = 0; i < 3; ++i) {
            logins.push_back(std::make_unique<RawClient>(server.Port()));
            for (int j = 0; j < 3; ++j) {
                RawClient(server.Port(), {0, 0, 0, 1, OtherRequest}).HangUp(leaving.Reset);
            }
            logins.back()->Send({0, 0, 0, 1, LoginRequest});
        }
        release.set_value();
        EXPECT_EQ(holding.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1})) << leaving.Name;
        for (const auto& login : logins) {
            EXPECT_EQ(login->ReadPastKeepAlives(), (Bytes{0, 0, 0, 1})) << leaving.Name;
            EXPECT_EQ(login->Read(1), Bytes{LoginRequest}) << leaving.Name;
        }
    }
}

TEST(FrameServerTest, AClientStillThereIsAnsweredThoughItsNextRequestWaitsUnreadOrItHasStoppedSending) {
    std::promise<void> begun;
    std::promise<void> release;
    const auto server = HoldingServer(begun, release);
    RawClient holding(server.Port(), {0, 0, 0, 1, HeldRequest});
    begun.get_future().wait();
    RawClient pipelining(server.Port(), {0, 0, 0, 1, OtherRequest});
    RawClient stopped(server.Port(), {0, 0, 0, 1, OtherRequest});
    stopped.StopSending();
    // By its first keep-alive its request waits for the worker, and the next one is left with the system.
    ASSERT_TRUE(Gateway::KeepAlive::Is(pipelining.Read(4)));
    pipelining.Send({0, 0, 0, 1, LoginRequest});
    release.set_value();

    EXPECT_EQ(holding.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    for (const std::uint8_t payload : {OtherRequest, LoginRequest}) {
        EXPECT_EQ(pipelining.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
        EXPECT_EQ(pipelining.Read(1), Bytes{payload});
    }
    EXPECT_EQ(stopped.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(stopped.Read(1), Bytes{OtherRequest});
    // And then, having nothing more to read from it, the server closes it.
    EXPECT_EQ(stopped.ReadPastKeepAlives(), Bytes());
}

/// Requests that take next to nothing count alike even where a slow build takes them tens of microseconds, and so do
/// those that take 20 ms, however long past it their sleep ends, however many of them a player has sent.
constexpr TurnCharges AlikeHoweverSlow{.Least = 2ms, .Most = 10ms, .Dearest = 10ms};

/// Sends one request of a byte on each of a row of connections, the first holding the worker until the others have
/// arrived, and gives the connections in the order in which the worker answered them. Given `groups`, the worker
/// shares commits, and those are the connections served under each; each commit then takes `commit`. Each answer but
/// the first takes what `answer` gives for its request's byte. Each connection is logged in as the player that
/// `loggedIn` names for its request's byte, if given. Once `isLoggedIn`, each connection has first had an answer to a
/// request of its own, so that it is no stranger's.
std::vector<int> AnswerOrder(const std::vector<std::uint8_t>& payloads,
                             const std::function<RequestSort(ByteView)>& sort,
                             std::vector<std::vector<int>>* groups = nullptr, std::chrono::milliseconds commit = {},
                             const std::function<std::chrono::milliseconds(std::uint8_t)>& answer = nullptr,
                             const std::function<std::string(std::uint8_t)>& loggedIn = nullptr,
                             bool isLoggedIn = false, TurnCharges charges = AlikeHoweverSlow) {
    constexpr std::uint8_t Login = 0xFF;
    std::promise<void> begun;
    std::promise<void> release;
    std::mutex lock;
    // By the order of the connections, which the sockets' thread makes one after another.
    std::vector<int> answered;
    int made = 0;
    CommitGroup group;
    if (groups) {
        group.Transact = [&](const std::function<void()>& serve) {
            {
                const std::lock_guard guard(lock);
                groups->emplace_back();
            }
            serve();
            std::this_thread::sleep_for(commit);
        };
    }
    const FrameServer server(
        0,
        [&, released = release.get_future().share()] {
            const int number = made++;
            return FrameHandler{
                .Answer =
                    [&, released, number](ByteView request) {
                        if (isLoggedIn && request[0] == Login) {
                            return Bytes{Login};
                        }
                        if (number == 0) {
                            begun.set_value();
                            released.wait();
                        } else if (answer) {
                            std::this_thread::sleep_for(answer(request[0]));
                        }
                        const std::lock_guard guard(lock);
                        answered.push_back(number);
                        if (groups) {
                            groups->back().push_back(number);
                        }
                        return Bytes(request.begin(), request.end());
                    },
                .Sort = sort,
                .LoggedIn = [&, number] { return loggedIn ? loggedIn(payloads[number]) : std::string(); }};
        },
        {}, group, charges);
    const auto frameOf = [](std::uint8_t payload) { return Bytes{0, 0, 0, 1, payload}; };
    std::vector<std::unique_ptr<RawClient>> clients;
    const auto open = [&](std::size_t i) {
        if (!isLoggedIn) {
            clients.push_back(std::make_unique<RawClient>(server.Port(), frameOf(payloads[i])));
            return;
        }
        auto& client = *clients[i];
        client.Send(frameOf(payloads[i]));
    };
    if (isLoggedIn) {
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            clients.push_back(std::make_unique<RawClient>(server.Port(), frameOf(Login)));
            EXPECT_EQ(clients.back()->ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
            EXPECT_EQ(clients.back()->Read(1), Bytes{Login});
        }
    }
    open(0);
    begun.get_future().wait();
    for (std::size_t i = 1; i < payloads.size(); ++i) {
        open(i);
    }
    // By its first keep-alive every request before it has long arrived.
    EXPECT_TRUE(Gateway::KeepAlive::Is(clients.back()->Read(4)));
    release.set_value();
    for (const auto& client : clients) {
        EXPECT_EQ(client->ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
        (void)client->Read(1);
    }
    const std::lock_guard guard(lock);
    return answered;
}

TEST(FrameServerTest, OtherRequestsGoBeforeTheLoginsThatWouldMakeNewPlayers) {
    constexpr std::uint8_t Other = 1;
    constexpr std::uint8_t NewPlayer = 2;
    const auto answered =
        AnswerOrder({NewPlayer, NewPlayer, NewPlayer, NewPlayer, Other, NewPlayer},
                    [](ByteView request) { return RequestSort{.MakesNewPlayer = request[0] == NewPlayer}; });
    ASSERT_EQ(answered.size(), 6);
    EXPECT_THAT(std::vector(answered.begin(), answered.begin() + 2), testing::ElementsAre(0, 4));
    EXPECT_THAT(std::vector(answered.begin() + 2, answered.end()), testing::UnorderedElementsAre(1, 2, 3, 5));
}

/// A server whose connections each send a login that makes a new player, made one at a time as the test lets it. A
/// connection that has had its answer is logged in.
class HeldMakings {
public:
    HeldMakings(const ConnectionLimits& limits, CommitGroup group)
        : _server(
              0,
              [this] {
                  auto isTrusted = std::make_shared<bool>(false);
                  return FrameHandler{.Answer =
                                          [this, isTrusted, number = _connections++](ByteView request) {
                                              Make(number);
                                              *isTrusted = true;
                                              return Bytes(request.begin(), request.end());
                                          },
                                      .IsTrusted = [isTrusted] { return *isTrusted; },
                                      .Sort = [](ByteView) { return RequestSort{.MakesNewPlayer = true}; }};
              },
              limits, std::move(group)) {}
    // No making is left held, even by a test that failed, since the server waits for it as it stops.
    ~HeldMakings() {
        {
            const std::lock_guard lock(_lock);
            _finished = std::numeric_limits<int>::max();
        }
        _changed.notify_all();
    }
    HeldMakings(const HeldMakings&) = delete;
    HeldMakings& operator=(const HeldMakings&) = delete;

    /// The connection, by the order they came, whose login the worker began making next; -1 if none is begun soon.
    int AwaitBegun() {
        std::unique_lock lock(_lock);
        if (!_changed.wait_for(lock, 10s, [&] { return !_begun.empty(); })) {
            return -1;
        }
        const int number = _begun.front();
        _begun.pop_front();
        return number;
    }
    /// Lets the making begun first of those held finish.
    void Finish() {
        {
            const std::lock_guard lock(_lock);
            ++_finished;
        }
        _changed.notify_all();
    }

    /// Connects and sends a login; awaited, by its first keep-alive it and every login before it have long reached
    /// the worker.
    RawClient& LogIn(bool isAwaited = true) {
        _clients.push_back(std::make_unique<RawClient>(_server.Port(), Bytes{0, 0, 0, 1, 'N'}));
        if (isAwaited) {
            EXPECT_TRUE(Gateway::KeepAlive::Is(_clients.back()->Read(4)));
        }
        return *_clients.back();
    }
    [[nodiscard]] RawClient& Client(int number) { return *_clients[number]; }

private:
    void Make(int number) {
        std::unique_lock lock(_lock);
        _begun.push_back(number);
        const int mine = ++_started;
        _changed.notify_all();
        _changed.wait(lock, [&] { return _finished >= mine; });
    }

    std::mutex _lock;
    std::condition_variable _changed;
    std::deque<int> _begun;
    int _started = 0;
    int _finished = 0;
    int _connections = 0;
    FrameServer _server;
    std::vector<std::unique_ptr<RawClient>> _clients;
};

/// The ways a worker serves new players: each committed alone, or several under one commit.
struct Serving {
    const char* Name;
    CommitGroup Group;
};
std::vector<Serving> ServingsOfNewPlayers() {
    return {{"each request committed alone", {}},
            {"under shared commits", {.Transact = [](const std::function<void()>& serve) { serve(); }}}};
}

TEST(FrameServerTest, PastTheBoundTheOldestNewPlayersLoginMakesRoomAndTheOthersAreAllMade) {
    for (const auto& serving : ServingsOfNewPlayers()) {
        // Eight connections: a flood's logins fill what a logged-in player leaves.
        HeldMakings server({.MaxConnections = 8}, serving.Group);
        (void)server.LogIn(false);
        ASSERT_EQ(server.AwaitBegun(), 0) << serving.Name;
        for (int flood = 1; flood <= 6; ++flood) {
            (void)server.LogIn(flood == 6);
        }
        server.Finish();
        const int first = server.AwaitBegun();
        ASSERT_THAT(first, testing::AllOf(testing::Ge(1), testing::Le(6))) << serving.Name;

        auto& newcomer = server.LogIn();
        // Past the bound the flood's next login puts out the oldest that waits, not the newcomer.
        (void)server.LogIn();
        const int oldest = first == 1 ? 2 : 1;
        EXPECT_EQ(server.Client(oldest).ReadPastKeepAlives(), Bytes()) << serving.Name;
        std::set<int> made;
        for (int i = 0; i < 6; ++i) {
            server.Finish();
            made.insert(server.AwaitBegun());
        }
        std::set<int> waited{1, 2, 3, 4, 5, 6, 7, 8};
        waited.erase(first);
        waited.erase(oldest);
        EXPECT_EQ(made, waited) << serving.Name;
        server.Finish();
        EXPECT_EQ(newcomer.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1})) << serving.Name;
        EXPECT_EQ(newcomer.Read(1), Bytes{'N'}) << serving.Name;
    }
}

TEST(FrameServerTest, LoginsThatWouldMakeNewPlayersAreMadeInAnOrderThatTheirArrivalDoesNotTell) {
    // Nothing tells a newcomer's login from a flood's, and an order by arrival, either way, is one that a flood can
    // turn against a newcomer: it may come both before a newcomer and after it, and keep only its latest open.
    constexpr int Logins = 24;
    HeldMakings server({}, {});
    (void)server.LogIn(false);
    ASSERT_EQ(server.AwaitBegun(), 0);
    for (int i = 1; i <= Logins; ++i) {
        (void)server.LogIn(i == Logins);
    }
    std::vector<int> made;
    for (int i = 0; i < Logins; ++i) {
        server.Finish();
        made.push_back(server.AwaitBegun());
    }
    server.Finish();
    std::vector<int> came(Logins);
    std::iota(came.begin(), came.end(), 1);
    EXPECT_THAT(made, testing::UnorderedElementsAreArray(came));
    // Each one made once, taken at random: in the order they came, or its reverse, once in some 10^23 runs.
    EXPECT_NE(made, came);
    std::ranges::reverse(came);
    EXPECT_NE(made, came);
}

TEST(FrameServerTest, EachPlayerTakesOneTurnHoweverManyConnectionsItHas) {
    // A request's byte names its player; none, a request of nobody's, which is refused whatever it holds. The first,
    // which holds the worker while the others arrive, is of a player of its own: so long a turn would put its
    // player's line behind the others'.
    constexpr std::uint8_t Nobody = 0;
    constexpr std::uint8_t Holder = 'W';
    constexpr std::uint8_t Flooder = 'F';
    constexpr std::uint8_t Honest = 'H';
    const auto answered =
        AnswerOrder({Holder, Flooder, Flooder, Flooder, Honest, Nobody, Flooder, Honest}, [](ByteView request) {
            return RequestSort{.Player = request[0] == Nobody ? "" : std::string(1, static_cast<char>(request[0]))};
        });
    EXPECT_THAT(answered, testing::ElementsAre(0, 1, 4, 5, 2, 7, 3, 6));
}

TEST(FrameServerTest, PlayersShareTheWorkerByWhatTheirRequestsTookOfIt) {
    // A request's byte names its player. Those of 'A' and 'B' take 20 ms of the worker each, the others next to
    // nothing; the first holds the worker while the others arrive, and is of a player of its own.
    const auto sort = [](ByteView request) {
        return RequestSort{.Player = std::string(1, static_cast<char>(request[0]))};
    };
    const auto cost = [](std::uint8_t payload) { return payload == 'A' || payload == 'B' ? 20ms : 0ms; };
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Requests;
        std::vector<int> Answered;
    } cases[] = {
        // A round would have served 1, 4, 7, 2, 5, 8, 3, 6, 9: the cheap line's second and third each waiting for
        // both costly ones.
        {"a player whose requests cost little goes before those that cost much",
         {'W', 'A', 'A', 'A', 'B', 'B', 'B', 'H', 'H', 'H'},
         {0, 1, 4, 7, 8, 9, 2, 5, 3, 6}},
        {"equal costs take a round in the order the lines first held a request",
         {'W', 'C', 'C', 'D', 'E', 'D', 'C', 'E'},
         {0, 1, 3, 4, 2, 5, 7, 6}},
    };
    // A player's request that must be read whole to be told whose it is may cost most of its time there.
    const auto costlyToTell = [&](ByteView request) {
        std::this_thread::sleep_for(cost(request[0]));
        return sort(request);
    };
    for (const auto& requests : cases) {
        EXPECT_EQ(AnswerOrder(requests.Requests, sort, nullptr, {}, cost), requests.Answered) << requests.Name;
        // Under shared commits, in the same order.
        std::vector<std::vector<int>> groups;
        EXPECT_EQ(AnswerOrder(requests.Requests, sort, &groups, {}, cost), requests.Answered) << requests.Name;
        EXPECT_EQ(AnswerOrder(requests.Requests, costlyToTell, nullptr, {}, nullptr, nullptr, true), requests.Answered)
            << requests.Name << ", the cost in the telling";
    }
}

TEST(FrameServerTest, APlayerWhoseRequestsAreAllDearPaysForEachWhatItTookAndAStallCostsAFewTurns) {
    // A request's byte names its player, in either case: 'A' takes 30 ms of the worker, 'a' and 'C' next to nothing,
    // charged 2 ms, and a request is charged 5 ms at most beyond what its player's took lately. The first holds the
    // worker while the others arrive, and is of a player of its own; 'A' and 'C' then come at one tag.
    constexpr TurnCharges charges{.Least = 2ms, .Most = 5ms, .Dearest = 100ms};
    const auto sort = [](ByteView request) {
        return RequestSort{.Player = std::string(1, static_cast<char>(std::toupper(request[0])))};
    };
    const auto cost = [](std::uint8_t payload) { return payload == 'A' ? 30ms : 0ms; };
    const auto withCheapOnes = [](std::vector<std::uint8_t> requests, int count) {
        requests.insert(requests.end(), count, 'C');
        return requests;
    };
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Requests;
        long CheapBeforeTheLast;
    } cases[] = {
        // Charged 5 ms each, as the first is, the last would have come after the fifth of 'C'.
        {"a player whose requests are all dear pays for each after the first what it took",
         withCheapOnes({'W', 'A', 'A', 'A'}, 12), 12},
        // Charged what it took, the first would have put 'A' behind every request of 'C'.
        {"one far dearer than its player's before, as a stall or a cold read, costs a few turns",
         withCheapOnes({'W', 'A', 'a', 'a'}, 8), 4},
        // A cheap one fades what the dear one took by a quarter; forgotten, the last would have come after the sixth.
        {"cheap requests between dear ones do not bring each dear one in as a first",
         withCheapOnes({'W', 'A', 'a', 'A', 'A'}, 12), 12},
    };
    for (const auto& requests : cases) {
        const auto answered = AnswerOrder(requests.Requests, sort, nullptr, {}, cost, nullptr, false, charges);
        ASSERT_EQ(answered.size(), requests.Requests.size()) << requests.Name;
        const auto last = std::ranges::find_if(answered.rbegin(), answered.rend(), [&](int connection) {
                              return std::toupper(requests.Requests[connection]) == 'A';
                          }).base();
        EXPECT_EQ(
            std::count_if(answered.begin(), last, [&](int connection) { return requests.Requests[connection] == 'C'; }),
            requests.CheapBeforeTheLast)
            << requests.Name << ": " << testing::PrintToString(answered);
    }
}

/// One byte's frame, as the worker's tests below send them.
Bytes FrameOf(std::uint8_t payload) {
    return Bytes{0, 0, 0, 1, payload};
}

/// Reads, past the keep-alives, the answer that echoes `payload`.
void ReadEcho(RawClient& client, std::uint8_t payload) {
    EXPECT_EQ(client.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    EXPECT_EQ(client.Read(1), Bytes{payload});
}

/// A handler whose request of 'W' holds the worker, telling `begun`, until `released`, whose requests of 'X' each take
/// 60 ms of it and the rest next to nothing, each answer echoing its request once `served` has its byte. A request's
/// byte in upper case names its player.
FrameHandler HeldThenDear(std::promise<void>& begun, std::shared_future<void> released, std::mutex& lock,
                          std::function<void(char)> served) {
    return FrameHandler{
        .Answer =
            [&begun, &lock, released = std::move(released), served = std::move(served)](ByteView request) {
                if (request[0] == 'W') {
                    begun.set_value();
                    released.wait();
                } else if (request[0] == 'X') {
                    std::this_thread::sleep_for(60ms);
                }
                const std::lock_guard guard(lock);
                served(static_cast<char>(request[0]));
                return Bytes(request.begin(), request.end());
            },
        .Sort =
            [](ByteView request) {
                return RequestSort{.Player = std::string(1, static_cast<char>(std::toupper(request[0])))};
            }};
}

TEST(FrameServerTest, ADearRequestWaitsAMomentForTheNextRequestOfAPlayerWhoHasUsedLessAndWhoseAnswerHasJustGone) {
    // 'X' has two requests waiting, each taking 60 ms of the worker, the first charged 20 ms and the second, as dear as
    // the first, what it took. 'H' sends its next request, which takes next to nothing and is charged 2 ms, as soon as
    // it has the answer to the one before, six in all. The first holds the worker while the others arrive.
    std::promise<void> begun;
    std::promise<void> release;
    std::mutex lock;
    std::string answered;
    const FrameServer server(0,
                             [&, released = release.get_future().share()] {
                                 return HeldThenDear(begun, released, lock, [&](char request) { answered += request; });
                             },
                             {}, {}, {.Least = 2ms, .Most = 20ms, .Dearest = 100ms, .WaitForNext = 200ms});
    RawClient holder(server.Port(), FrameOf('W'));
    begun.get_future().wait();
    RawClient first(server.Port(), FrameOf('X'));
    RawClient second(server.Port(), FrameOf('X'));
    RawClient player(server.Port(), FrameOf('h'));
    // By its first keep-alive every request before it has long arrived.
    ASSERT_TRUE(Gateway::KeepAlive::Is(player.Read(4)));
    release.set_value();
    for (int sent = 1; sent <= 6; ++sent) {
        ReadEcho(player, 'h');
        if (sent < 6) {
            player.Send(FrameOf('h'));
        }
    }
    ReadEcho(first, 'X');
    ReadEcho(second, 'X');
    const std::lock_guard guard(lock);
    // Begun at once, the second of 'X' would have come between the first answer of 'H' and its next, and each later
    // one of 'H' would have waited for it whole. Served while they have used less than it, they all go first.
    EXPECT_EQ(answered, "WXhhhhhhX");
}

/// A group's transaction that begins, in `groups`, the record of the requests served under it, which each answer adds
/// its byte to.
std::function<void(const std::function<void()>&)> GroupsServed(std::mutex& lock, std::vector<std::string>& groups) {
    return [&](const std::function<void()>& serve) {
        {
            const std::lock_guard guard(lock);
            groups.emplace_back();
        }
        serve();
    };
}

TEST(FrameServerTest, ARequestThatItsPlayersLastOnesTellIsDearBeginsAGroupRatherThanHoldTheAnswersServedBeforeIt) {
    // Each request of 'X' takes 60 ms of the worker, more than a group may take; 'H' takes next to nothing. 'X' has
    // been served once, so that its next request is known to be dear; then, while 'W' holds the worker, 'X' and 'H'
    // each send one, and 'H', which has used less, is served first.
    std::promise<void> begun;
    std::promise<void> release;
    std::mutex lock;
    std::vector<std::string> groups;
    const CommitGroup group{.Transact = GroupsServed(lock, groups), .MaxTime = 30ms};
    const FrameServer server(0,
                             [&, released = release.get_future().share()] {
                                 return HeldThenDear(begun, released, lock,
                                                     [&](char request) { groups.back() += request; });
                             },
                             {}, group, {.Least = 2ms, .Most = 20ms, .Dearest = 100ms});
    RawClient dear(server.Port(), FrameOf('X'));
    ReadEcho(dear, 'X');
    RawClient holder(server.Port(), FrameOf('W'));
    begun.get_future().wait();
    dear.Send(FrameOf('X'));
    RawClient player(server.Port(), FrameOf('h'));
    // By its first keep-alive every request before it has long arrived.
    ASSERT_TRUE(Gateway::KeepAlive::Is(player.Read(4)));
    release.set_value();
    ReadEcho(holder, 'W');
    ReadEcho(player, 'h');
    ReadEcho(dear, 'X');
    const std::lock_guard guard(lock);
    // Served in the group of 'H' (of 'W' too, where 'W' was done within a group's time), the request of 'X' would have
    // held the answer of 'H' until it was done.
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.back(), "X");
}

TEST(FrameServerTest, WhatTellingARequestTakesCountsAgainstItsPlayersShare) {
    // A request's byte names its player. Telling whose a request of 'A' is takes 20 ms of the worker, as unpacking and
    // walking a small compressed request of a million fields does; its answer and all of 'H' take next to nothing.
    // The first holds the worker while the others arrive, and is of a player of its own.
    const auto sort = [](ByteView request) {
        if (request[0] == 'A') {
            std::this_thread::sleep_for(20ms);
        }
        return RequestSort{.Player = std::string(1, static_cast<char>(request[0]))};
    };
    // Of players logged in: strangers' requests are told within a share of their own, in the order they came.
    const auto answered = AnswerOrder({'W', 'A', 'A', 'A', 'H', 'H', 'H'}, sort, nullptr, {}, nullptr, nullptr, true);
    ASSERT_EQ(answered.size(), 7);
    const auto at = [&](int connection) { return std::ranges::find(answered, connection) - answered.begin(); };
    // A round would serve 1, 4, 2, 5, 3, 6: the cheap player waiting for the worker to tell each of the dear ones.
    EXPECT_LT(at(6), at(2)) << testing::PrintToString(answered);
}

TEST(FrameServerTest, ALoggedInPlayersRequestIsToldInThatPlayersTurnSoThatTellingItHoldsUpNobodyElse) {
    // Each connection is logged in as the player that its request's byte names. Telling whose a request of 'A' is
    // takes 20 ms, as unpacking a compressed request of a million fields and walking it to its bound does; the rest
    // take next to nothing. The request of 'L' is a login with the token of 'H'. The first holds the worker while the
    // others arrive.
    std::mutex lock;
    // A request's byte as it is told, in lower case, and as it is answered.
    std::string events;
    const auto sort = [&](ByteView request) {
        if (request[0] == 'A') {
            std::this_thread::sleep_for(20ms);
        }
        const std::lock_guard guard(lock);
        events += static_cast<char>(std::tolower(request[0]));
        return RequestSort{.Player = request[0] == 'L' ? "H" : std::string(1, static_cast<char>(request[0]))};
    };
    const auto answer = [&](std::uint8_t payload) {
        const std::lock_guard guard(lock);
        events += static_cast<char>(payload);
        return 0ms;
    };
    const auto player = [](std::uint8_t payload) { return std::string(1, static_cast<char>(payload)); };
    const auto answered = AnswerOrder({'W', 'A', 'A', 'A', 'H', 'H', 'L', 'H'}, sort, nullptr, {}, answer, player);
    // The login waits where its telling put it, behind the requests of 'H' that were there already.
    EXPECT_THAT(answered, testing::ElementsAre(0, 1, 4, 5, 7, 6, 2, 3));
    // Told as they arrived, each request of 'A' would have been read before any of them was answered, and the
    // answers of 'H' would have waited for all of them.
    const std::lock_guard guard(lock);
    EXPECT_EQ(events, "waAhHlhHhHLaAaA");
}

/// Sends each of `first` on a connection of its own while "W", sent before them, holds the worker, and, while the
/// request `opener` is served, each of `later`. A request's first letter names its player. Gives the requests in the
/// order in which the worker answered them, once every connection has read its answer.
std::vector<std::string> AnswerOrderWithLaterOnes(const std::vector<std::string>& first, const std::string& opener,
                                                  const std::vector<std::string>& later) {
    std::promise<void> begun;
    std::promise<void> release;
    std::mutex lock;
    std::vector<std::string> answered;
    std::vector<std::unique_ptr<RawClient>> laterClients;
    std::promise<void> laterSent;
    int port = 0;
    const auto frameOf = [](std::string_view payload) {
        Bytes frame{0, 0, 0, static_cast<std::uint8_t>(payload.size())};
        frame.insert(frame.end(), payload.begin(), payload.end());
        return frame;
    };
    const FrameServer server(
        0,
        [&, released = release.get_future().share()] {
            return FrameHandler{
                .Answer =
                    [&, released](ByteView request) {
                        const std::string payload(request.begin(), request.end());
                        if (payload == "W") {
                            begun.set_value();
                            released.wait();
                        } else if (payload == opener) {
                            for (const auto& comer : later) {
                                laterClients.push_back(std::make_unique<RawClient>(port, frameOf(comer)));
                            }
                            // By its first keep-alive each request has long reached the worker.
                            EXPECT_TRUE(Gateway::KeepAlive::Is(laterClients.back()->Read(4)));
                            laterSent.set_value();
                        }
                        const std::lock_guard guard(lock);
                        answered.push_back(payload);
                        return Bytes(request.begin(), request.end());
                    },
                .Sort =
                    [](ByteView request) {
                        return RequestSort{.Player = std::string(1, static_cast<char>(request[0]))};
                    }};
        },
        {}, {}, AlikeHoweverSlow);
    port = server.Port();
    std::vector<std::unique_ptr<RawClient>> clients;
    clients.push_back(std::make_unique<RawClient>(port, frameOf("W")));
    begun.get_future().wait();
    for (const auto& request : first) {
        clients.push_back(std::make_unique<RawClient>(port, frameOf(request)));
    }
    EXPECT_TRUE(Gateway::KeepAlive::Is(clients.back()->Read(4)));
    release.set_value();
    const auto readAnswer = [&](RawClient& client, std::string_view payload) {
        EXPECT_EQ(client.ReadPastKeepAlives(), (Bytes{0, 0, 0, static_cast<std::uint8_t>(payload.size())}));
        EXPECT_EQ(client.Read(payload.size()), Bytes(payload.begin(), payload.end()));
    };
    readAnswer(*clients[0], "W");
    for (std::size_t i = 0; i < first.size(); ++i) {
        readAnswer(*clients[i + 1], first[i]);
    }
    laterSent.get_future().wait();
    for (std::size_t i = 0; i < later.size(); ++i) {
        readAnswer(*laterClients[i], later[i]);
    }
    const std::lock_guard guard(lock);
    return answered;
}

TEST(FrameServerTest, APlayerWhoseLineWentEmptyBetweenItsRequestsStillWaitsForWhatItsLastOneTook) {
    // 'A1' takes long, and while it is served 'A2' comes on a connection of its own, 'A''s line empty meanwhile as any
    // player's is between an answer and its next request; four cheap requests of 'H' wait.
    const auto answered = AnswerOrderWithLaterOnes({"A1", "H1", "H2", "H3", "H4"}, "A1", {"A2"});
    // A round would have served 'A2' right after 'H1': its line came back behind 'H''s.
    EXPECT_THAT(answered, testing::ElementsAre("W", "A1", "H1", "H2", "H3", "H4", "A2"));
}

TEST(FrameServerTest, PlayersNotSeenBeforeGoBehindAPlayerThatWaitsAtTheTagBeingServed) {
    // 'H' has two cheap requests on two connections. While 'X' is served, three players the worker has not seen come,
    // one request each, as a client that logs its many players in one after another would: coming at the tag being
    // served, each of them, and so however many, would go before 'H''s second.
    const auto answered = AnswerOrderWithLaterOnes({"H1", "H2", "X"}, "X", {"F1", "G1", "J1"});
    // A round, too, would have served 'H2' before the players that came after its line had taken its turn.
    EXPECT_THAT(answered, testing::ElementsAre("W", "H1", "X", "H2", "F1", "G1", "J1"));
}

TEST(FrameServerTest, ALoginComesAsFarPastTheTagBeingServedAsItsPlayersLastLoginsWereChargedAndADearOneBeginsAGroup) {
    // A client that logs in, one after another on fresh connections, many players that are dear to read has each come
    // back once the worker has passed what it finished with. Here 'x' logs a stranger in as 'X' and takes 200 ms,
    // charged 100; 'y' logs it in as 'X' too and takes next to nothing, charged 20, as does each request of 'H'. 'X''s
    // earlier logins, on connections of their own, were before eight turns of 'H' alone, so that the worker has passed
    // what 'X' finished with; then, while 'W' holds the worker, 'H' sends a request on each of its four connections and
    // 'X' logs in again: the requests of 'H' take their place first, as strangers' requests are told after the others.
    const struct {
        const char* Name;
        std::string EarlierLogins;
        std::string Answered;
        std::string GroupOfTheLogin;
    } cases[] = {
        {"a player not seen comes a turn past the tag being served, joining the group before it", "", "Whyhhh", "hy"},
        {"one whose last login was dear comes as far past it as that was charged, and begins a group", "x", "Whhhhy",
         "y"},
        {"a cheap login after a dear one halves that lead rather than forget it", "xy", "Whhyhh", "yh"},
    };
    for (const auto& events : cases) {
        std::promise<void> holding;
        std::promise<void> release;
        std::mutex lock;
        std::string answered;
        std::vector<std::string> groups;
        const CommitGroup group{.Transact = GroupsServed(lock, groups), .MaxTime = 30ms};
        const FrameServer server(
            0,
            [&, released = release.get_future().share()] {
                auto isTrusted = std::make_shared<bool>(false);
                return FrameHandler{
                    .Answer =
                        [&, released, isTrusted](ByteView request) {
                            if (request[0] == 'W') {
                                holding.set_value();
                                released.wait();
                            } else if (request[0] == 'x') {
                                std::this_thread::sleep_for(200ms);
                            }
                            *isTrusted = true;
                            const std::lock_guard guard(lock);
                            answered += static_cast<char>(request[0]);
                            groups.back() += static_cast<char>(request[0]);
                            return Bytes(request.begin(), request.end());
                        },
                    .IsTrusted = [isTrusted] { return *isTrusted; },
                    .Sort =
                        [](ByteView request) {
                            return RequestSort{.Player = request[0] == 'h' ? "H" : request[0] == 'W' ? "W" : "X"};
                        }};
            },
            {}, group, {.Least = 20ms, .Most = 100ms});
        const auto ask = [](RawClient& client, std::uint8_t payload) {
            client.Send({0, 0, 0, 1, payload});
            EXPECT_EQ(client.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
            EXPECT_EQ(client.Read(1), Bytes{payload});
        };
        std::vector<std::unique_ptr<RawClient>> players;
        for (int i = 0; i < 4; ++i) {
            players.push_back(std::make_unique<RawClient>(server.Port()));
            ask(*players.back(), 'h');
        }
        for (const char login : events.EarlierLogins) {
            RawClient stranger(server.Port());
            ask(stranger, login);
        }
        for (int i = 0; i < 8; ++i) {
            ask(*players[i % 4], 'h');
        }
        {
            const std::lock_guard guard(lock);
            answered.clear();
            groups.clear();
        }
        RawClient holder(server.Port(), {0, 0, 0, 1, 'W'});
        holding.get_future().wait();
        for (const auto& player : players) {
            player->Send({0, 0, 0, 1, 'h'});
        }
        RawClient login(server.Port(), {0, 0, 0, 1, 'y'});
        // By its first keep-alive its request, and those sent before it, have long reached the worker.
        ASSERT_TRUE(Gateway::KeepAlive::Is(login.Read(4)));
        release.set_value();
        EXPECT_EQ(holder.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
        EXPECT_EQ(holder.Read(1), Bytes{'W'});
        EXPECT_EQ(login.ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
        EXPECT_EQ(login.Read(1), Bytes{'y'});
        for (const auto& player : players) {
            EXPECT_EQ(player->ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
            EXPECT_EQ(player->Read(1), Bytes{'h'});
        }
        const std::lock_guard guard(lock);
        EXPECT_EQ(answered, events.Answered) << events.Name;
        EXPECT_EQ(*std::ranges::find_if(
                      groups, [](const std::string& served) { return served.find('y') != std::string::npos; }),
                  events.GroupOfTheLogin)
            << events.Name;
    }
}

TEST(FrameServerTest, RequestsThatShareACommitKeepTheOrderOfTheTurnsAndTakeEachPlayerOnce) {
    constexpr std::uint8_t Nobody = 0;
    const auto sort = [](ByteView request) {
        return RequestSort{
            .MakesNewPlayer = request[0] == 'N',
            .Player = request[0] == Nobody || request[0] == 'N' ? "" : std::string(1, static_cast<char>(request[0]))};
    };
    // The first, which holds the worker, is of a player of its own, as above.
    const std::vector<std::uint8_t> requests{'W', 'F', 'F', 'F', 'H', Nobody, 'F', 'H', 'N', 'N'};
    // The two new players, taken in either order, are told apart by nothing here.
    constexpr int NewPlayer = -1;
    const auto newPlayersAlike = [&](std::vector<int> order) {
        std::ranges::replace_if(order, [&](int index) { return requests[index] == 'N'; }, NewPlayer);
        return order;
    };
    std::vector<std::vector<int>> groups;
    const auto grouped = AnswerOrder(requests, sort, &groups);
    EXPECT_EQ(newPlayersAlike(grouped), newPlayersAlike(AnswerOrder(requests, sort)));
    std::ranges::transform(groups, groups.begin(), newPlayersAlike);
    // A group ends before a player's second request, and a login that makes a new player may only begin one: the
    // first request's long turn lets both new players go next, under one commit.
    EXPECT_THAT(groups,
                testing::ElementsAre(testing::ElementsAre(0), testing::ElementsAre(NewPlayer, NewPlayer, 1, 4, 5),
                                     testing::ElementsAre(2, 7), testing::ElementsAre(3), testing::ElementsAre(6)));
}

TEST(FrameServerTest, NewcomersWhoComeAllAtOnceAreAllMadeEachAPlayerOfItsOwn) {
    const Testing::TempFolder folder;
    // Made one after another, the last may wait past the time to log in on a slow build, and these clients, unlike the
    // game's, do not log in again.
    const LocalServer server({.DataFolder = folder.Path(), .Limits = {.LoginTimeout = 1h}});
    std::vector<std::unique_ptr<RawClient>> newcomers;
    for (int i = 0; i < 100; ++i) {
        newcomers.push_back(std::make_unique<RawClient>(server.Port()));
        newcomers.back()->SendRequest("login", NewPlayerLogin());
    }
    std::set<std::string> players;
    for (const auto& newcomer : newcomers) {
        const auto answer = newcomer->ReadAnswer();
        ASSERT_TRUE(answer && answer->response().success().auth().has_authenticated());
        players.insert(answer->response().success().auth().authenticated().id().value());
    }
    EXPECT_EQ(players.size(), newcomers.size());
}

TEST(FrameServerTest, LoginsThatMakeNewPlayersShareACommitWithinTheirBoundWhileNothingElseWaitsOrTheirShareLasts) {
    const auto sort = [](ByteView request) {
        return RequestSort{.MakesNewPlayer = request[0] == 'N',
                           .Player = request[0] == 'N' ? "" : std::string(1, static_cast<char>(request[0]))};
    };
    // A new player's login but the first, which holds the worker: they are taken at random, so only where they lie
    // tells.
    constexpr int N = -1;
    std::vector<int> fullGroup(CommitGroup{}.MaxNewPlayers, N);
    fullGroup[0] = 0;
    const struct {
        const char* Name;
        std::vector<std::uint8_t> Requests;
        std::vector<std::vector<int>> Groups;
    } cases[] = {
        {"past the bound, the next group",
         std::vector<std::uint8_t>(CommitGroup{}.MaxNewPlayers + 2, 'N'),
         {fullGroup, {N, N}}},
        {"a player's request ends the group", {'N', 'N', 'N', 'P', 'N'}, {{0, 3}, {N, N, N}}},
        // 'W', which holds the worker while the others arrive, earns the new players more than their makings take,
        // and is a group of its own, since it took longer than a group may.
        {"while their share lasts, before a request that waits",
         {'W', 'N', 'N', 'N', 'P', 'N'},
         {{0}, {N, N, N, N, 4}}},
        // However much the share holds, the request that waits waits for a few makings only.
        {"while their share lasts, within the bound beside others",
         {'W', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'N', 'P'},
         {{0}, {N, N, N, N, N, N, N, N, 11}, {N, N}}},
    };
    for (const auto& requests : cases) {
        std::vector<std::vector<int>> groups;
        (void)AnswerOrder(requests.Requests, sort, &groups);
        std::vector<std::vector<int>> seen = groups;
        std::set<int> all;
        for (auto& group : seen) {
            for (int& index : group) {
                all.insert(index);
                index = index > 0 && requests.Requests[index] == 'N' ? N : index;
            }
        }
        EXPECT_EQ(seen, requests.Groups) << requests.Name;
        EXPECT_EQ(all.size(), requests.Requests.size()) << requests.Name;
    }
}

TEST(FrameServerTest, AfterACommitThatTookLongTheNextGroupServesForAsLongAsItTook) {
    // Each request takes twice a group's bound of 1 ms, so that each of them alone would be a group of its own.
    std::vector<std::uint8_t> requests(12);
    std::iota(requests.begin(), requests.end(), std::uint8_t{'a'});
    const auto sort = [](ByteView request) {
        return RequestSort{.Player = std::string(1, static_cast<char>(request[0]))};
    };
    std::vector<std::vector<int>> groups;
    (void)AnswerOrder(requests, sort, &groups, /*commit=*/200ms, /*answer=*/[](std::uint8_t) { return 2ms; });
    // The first request, held past the bound, is a group alone; its commit's 200 ms let the next take all the others.
    ASSERT_EQ(groups.size(), 2);
    EXPECT_THAT(groups[0], testing::ElementsAre(0));
    EXPECT_EQ(groups[1].size(), requests.size() - 1);
}

/// A server whose connections each send one request of a byte, and whose worker and sockets' thread a test holds: the
/// request 'W' holds the worker until released, and one connection more, let in once every request has arrived, holds
/// the sockets' thread. Each answer is its request.
class HeldServer {
public:
    HeldServer(std::vector<std::uint8_t> payloads, std::function<void(ByteView)> answer,
               std::function<RequestSort(ByteView)> sort)
        : _payloads(std::move(payloads)), _server(0, [this, answer = std::move(answer), sort = std::move(sort)] {
              if (_made++ == static_cast<int>(_payloads.size())) {
                  _socketsHeld.set_value();
                  _sockets.wait();
              }
              return FrameHandler{.Answer =
                                      [this, answer](ByteView request) {
                                          if (request[0] == 'W') {
                                              _working.set_value();
                                              _worker.wait();
                                          } else {
                                              answer(request);
                                          }
                                          return Bytes(request.begin(), request.end());
                                      },
                                  .Sort = sort};
          }) {}
    // Neither thread is left held, even by a test that failed, since the server waits for both as it stops.
    ~HeldServer() {
        if (!std::exchange(_isWorkerReleased, true)) {
            _releaseWorker.set_value();
        }
        if (!std::exchange(_areSocketsReleased, true)) {
            _releaseSockets.set_value();
        }
    }
    HeldServer(const HeldServer&) = delete;
    HeldServer& operator=(const HeldServer&) = delete;

    /// Sends every request, 'W' first, and holds the sockets' thread once all have long arrived.
    void SendAndHoldTheSockets() {
        for (const auto payload : _payloads) {
            _clients.push_back(std::make_unique<RawClient>(_server.Port(), Bytes{0, 0, 0, 1, payload}));
            if (payload == 'W') {
                _working.get_future().wait();
            }
        }
        // By its first keep-alive every request before it has long arrived.
        ASSERT_TRUE(Gateway::KeepAlive::Is(_clients.back()->Read(4)));
        _holdsTheSockets.emplace(_server.Port());
        _socketsHeld.get_future().wait();
    }

    void ReleaseWorker() {
        _isWorkerReleased = true;
        _releaseWorker.set_value();
    }

    /// Lets the sockets go, and checks that every request has its answer.
    void ReleaseSocketsAndExpectEveryAnswer() {
        _areSocketsReleased = true;
        _releaseSockets.set_value();
        for (std::size_t i = 0; i < _clients.size(); ++i) {
            EXPECT_EQ(_clients[i]->ReadPastKeepAlives(), (Bytes{0, 0, 0, 1})) << i;
            EXPECT_EQ(_clients[i]->Read(1), Bytes{_payloads[i]}) << i;
        }
    }

private:
    const std::vector<std::uint8_t> _payloads;
    std::promise<void> _working;
    std::promise<void> _releaseWorker;
    std::shared_future<void> _worker = _releaseWorker.get_future().share();
    std::promise<void> _socketsHeld;
    std::promise<void> _releaseSockets;
    std::shared_future<void> _sockets = _releaseSockets.get_future().share();
    bool _isWorkerReleased = false;
    bool _areSocketsReleased = false;
    int _made = 0;
    FrameServer _server;
    std::vector<std::unique_ptr<RawClient>> _clients;
    std::optional<RawClient> _holdsTheSockets;
};

TEST(FrameServerTest, RequestsOfNobodyHoldTheSocketsThreadToOneAnswerAtATimeWhilePlayersAreStillServed) {
    // A request's byte names its player; none, a request of nobody's.
    constexpr std::uint8_t Nobody = 0;
    std::promise<void> lastPlayerAnswered;
    std::atomic<int> nobodysAnswered = 0;
    HeldServer server(
        {'W', Nobody, Nobody, Nobody, Nobody, 'A', 'B'},
        [&](ByteView request) {
            if (request[0] == Nobody) {
                ++nobodysAnswered;
            } else if (request[0] == 'B') {
                lastPlayerAnswered.set_value();
            }
        },
        [](ByteView request) {
            return RequestSort{.Player = request[0] == Nobody ? "" : std::string(1, static_cast<char>(request[0]))};
        });
    server.SendAndHoldTheSockets();

    server.ReleaseWorker();
    lastPlayerAnswered.get_future().wait();
    // The first answer of nobody's has not reached the sockets' thread, so no other was begun; the players were served.
    EXPECT_EQ(nobodysAnswered, 1);
    server.ReleaseSocketsAndExpectEveryAnswer();
    EXPECT_EQ(nobodysAnswered, 4);
}

/// A server whose worker is held by 'W' and then by the telling of 'X', as the test lets it. A request's byte tells
/// whose it is: 'W' and 'H' a player's of their own, 'P' a login of 'H', each trusting its connection once answered;
/// 'N' a login that makes a new player; any other nobody's. Telling a stranger's 'S' takes 5 ms.
class HeldTelling {
public:
    HeldTelling(const ConnectionLimits& limits)
        : _server(
              0,
              [this] {
                  auto isTrusted = std::make_shared<bool>(false);
                  return FrameHandler{.Answer =
                                          [this, isTrusted](ByteView request) {
                                              if (request[0] == 'W') {
                                                  _working.set_value();
                                                  _worker.wait();
                                              } else if (request[0] == 'H') {
                                                  ToldWhenAnswered = Told.load();
                                              }
                                              *isTrusted = *isTrusted || request[0] == 'W' || request[0] == 'P';
                                              return Bytes(request.begin(), request.end());
                                          },
                                      .IsTrusted = [isTrusted] { return *isTrusted; },
                                      .Sort = [this](ByteView request) { return Sort(request[0]); }};
              },
              limits) {}
    ~HeldTelling() {
        Release(_releaseWorker, _isWorkerReleased);
        Release(_releaseTelling, _isTellingReleased);
    }
    HeldTelling(const HeldTelling&) = delete;
    HeldTelling& operator=(const HeldTelling&) = delete;

    /// A connection of its own that sends the request.
    std::unique_ptr<RawClient> Send(std::uint8_t payload) {
        return std::make_unique<RawClient>(_server.Port(), Bytes{0, 0, 0, 1, payload});
    }
    void AwaitWorking() { _working.get_future().wait(); }
    void ReleaseWorker() { Release(_releaseWorker, _isWorkerReleased); }
    void AwaitTelling() { _telling.get_future().wait(); }
    void ReleaseTelling() { Release(_releaseTelling, _isTellingReleased); }

    std::atomic<int> Told = 0;
    std::atomic<int> ToldWhenAnswered = -1;

private:
    static void Release(std::promise<void>& release, bool& isReleased) {
        if (!std::exchange(isReleased, true)) {
            release.set_value();
        }
    }

    RequestSort Sort(std::uint8_t payload) {
        if (payload == 'S') {
            std::this_thread::sleep_for(5ms);
            ++Told;
        } else if (payload == 'X') {
            _telling.set_value();
            _tellingReleased.wait();
        }
        return {.MakesNewPlayer = payload == 'N',
                .Player = payload == 'W'                     ? "W"
                          : payload == 'H' || payload == 'P' ? "H"
                                                             : ""};
    }

    std::promise<void> _working;
    std::promise<void> _releaseWorker;
    std::shared_future<void> _worker = _releaseWorker.get_future().share();
    bool _isWorkerReleased = false;
    std::promise<void> _telling;
    std::promise<void> _releaseTelling;
    std::shared_future<void> _tellingReleased = _releaseTelling.get_future().share();
    bool _isTellingReleased = false;
    FrameServer _server;
};

TEST(FrameServerTest, StrangersRequestsAreToldWithinTheirShareSoThatAPlayerIsServedBesideAFloodOfThem) {
    HeldTelling server({});
    const auto player = server.Send('P');
    ASSERT_EQ(player->ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    ASSERT_EQ(player->Read(1), Bytes{'P'});
    const auto worker = server.Send('W');
    server.AwaitWorking();
    std::vector<std::unique_ptr<RawClient>> strangers;
    for (int i = 0; i < 40; ++i) {
        strangers.push_back(server.Send('S'));
    }
    // By its first keep-alive every request before it has long arrived; the player's comes after them, and by the
    // second keep-alive of its connection, whose first may have been on its way as it was sent, it has arrived too.
    ASSERT_TRUE(Gateway::KeepAlive::Is(strangers.back()->Read(4)));
    player->Send({0, 0, 0, 1, 'H'});
    ASSERT_TRUE(Gateway::KeepAlive::Is(player->Read(4)));
    ASSERT_TRUE(Gateway::KeepAlive::Is(player->Read(4)));
    server.ReleaseWorker();
    ASSERT_EQ(player->ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    // Told as they came, all forty would have been, 200 ms of the worker, before the player's turn: now what the
    // strangers' share has banked by the turn before, 10 ms at most.
    EXPECT_LE(server.ToldWhenAnswered, 2);
    for (const auto& stranger : strangers) {
        EXPECT_EQ(stranger->ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    }
    EXPECT_EQ(server.Told, 40);
}

TEST(FrameServerTest, PastTheBoundStrangersWhoseRequestsAreRefusedGoBeforeANewcomersLogin) {
    // Strangers may hold a quarter of the connections: two.
    HeldTelling server({.MaxConnections = 8});
    const auto worker = server.Send('W');
    server.AwaitWorking();
    std::vector<std::unique_ptr<RawClient>> waiting;
    for (const std::uint8_t payload : {'N', 'R', 'R', 'N', 'X'}) {
        waiting.push_back(server.Send(payload));
    }
    ASSERT_TRUE(Gateway::KeepAlive::Is(waiting.back()->Read(4)));
    // Told in the order they came, up to 'X', whose telling holds the worker.
    server.ReleaseWorker();
    server.AwaitTelling();
    ASSERT_EQ(worker->ReadPastKeepAlives(), (Bytes{0, 0, 0, 1}));
    ASSERT_EQ(worker->Read(1), Bytes{'W'});

    // Two fit; each of the two after them puts out a stranger whose request is refused whatever it holds.
    std::vector<std::unique_ptr<RawClient>> comers;
    for (int i = 0; i < 4; ++i) {
        comers.push_back(server.Send('C'));
    }
    ASSERT_TRUE(Gateway::KeepAlive::Is(comers.back()->Read(4)));
    EXPECT_EQ(waiting[1]->ReadPastKeepAlives(), Bytes());
    EXPECT_EQ(waiting[2]->ReadPastKeepAlives(), Bytes());
    server.ReleaseTelling();
    for (const int newcomer : {0, 3}) {
        EXPECT_EQ(waiting[newcomer]->ReadPastKeepAlives(), (Bytes{0, 0, 0, 1})) << newcomer;
    }
}

TEST(FrameServerTest, WhileARefusalsAnswerIsOnItsWayTheLoginsThatMakeNewPlayersTakeTheWorker) {
    // A request's byte tells it: none, a request of nobody's; 'N', a login that makes a new player, which costs the
    // worker 20 ms.
    constexpr std::uint8_t Nobody = 0;
    constexpr std::uint8_t NewPlayer = 'N';
    std::atomic<int> newPlayersBegun = 0;
    std::promise<void> secondNewPlayerBegun;
    HeldServer server(
        {'W', Nobody, NewPlayer, Nobody, NewPlayer},
        [&](ByteView request) {
            if (request[0] == NewPlayer) {
                if (++newPlayersBegun == 2) {
                    secondNewPlayerBegun.set_value();
                }
                std::this_thread::sleep_for(20ms);
            }
        },
        [](ByteView request) {
            return RequestSort{.MakesNewPlayer = request[0] == NewPlayer, .Player = request[0] == 'W' ? "W" : ""};
        });
    server.SendAndHoldTheSockets();

    // The first new player spends what the others' time earned, a refusal is answered, and its answer cannot reach
    // the sockets' thread: the other refusal waits for it, and the worker, which has nothing else, makes the second
    // new player meanwhile rather than wait.
    server.ReleaseWorker();
    auto second = secondNewPlayerBegun.get_future();
    EXPECT_EQ(second.wait_for(10s), std::future_status::ready);
    server.ReleaseSocketsAndExpectEveryAnswer();
}

/// Opens connections from threads of its own, each up to a thousand a second, sends each an opening, a few bytes at a
/// time or at once, never reads, and closes the oldest past a hundred. It can hold off for a moment, between one
/// connection and the next.
class Flood {
public:
    Flood(int port, int threads, const std::function<Bytes()>& openingOf, std::size_t bytesAtATime) {
        for (int i = 0; i < threads; ++i) {
            _threads.emplace_back([=, this](const std::stop_token& stop) {
                std::deque<std::pair<std::unique_ptr<RawClient>, Bytes>> open;
                for (auto next = std::chrono::steady_clock::now(); !stop.stop_requested();) {
                    next += Pace;
                    std::this_thread::sleep_until(next);
                    ++_sending;
                    if (_isHeldOff) {
                        --_sending;
                        std::this_thread::yield();
                        continue;
                    }
                    try {
                        open.emplace_back(std::make_unique<RawClient>(port), openingOf());
                    } catch (const std::exception&) {
                        --_sending;
                        continue;
                    }
                    ++_opened;
                    for (auto& [client, unsent] : open) {
                        const auto count = std::min(bytesAtATime == 0 ? unsent.size() : bytesAtATime, unsent.size());
                        try {
                            client->Send(Bytes(unsent.begin(), unsent.begin() + static_cast<std::ptrdiff_t>(count)));
                        } catch (const std::exception&) {
                        }
                        unsent.erase(unsent.begin(), unsent.begin() + static_cast<std::ptrdiff_t>(count));
                    }
                    if (open.size() > 100) {
                        open.pop_front();
                    }
                    --_sending;
                }
            });
        }
        while (_opened < 1000) {
            std::this_thread::yield();
        }
    }

    /// Runs `between` while no connection of the flood is being opened or sent to.
    void Between(const std::function<void()>& between) {
        _isHeldOff = true;
        while (_sending > 0) {
            std::this_thread::yield();
        }
        between();
        _isHeldOff = false;
    }

private:
    /// Far faster than the worker makes new players, even in a slow build, but not so fast that more logins arrive
    /// while it makes one than the room holds, which nothing promises to survive.
    static constexpr std::chrono::microseconds Pace{1000};

    std::atomic<int> _opened = 0;
    std::atomic<int> _sending = 0;
    std::atomic<bool> _isHeldOff = false;
    std::vector<std::jthread> _threads;
};

Bytes FrameOf(const Gateway::Dto::Request& request) {
    Gateway::Dto::ClientToServer message;
    message.mutable_request_uncompressed()->set_request_id("flood");
    *message.mutable_request_uncompressed()->mutable_request() = request;
    Bytes frame;
    Gateway::AppendFrame(frame, Serializer::Write(message));
    return frame;
}

Gateway::Dto::Request LoginWith(const std::string& token) {
    auto login = NewPlayerLogin();
    login.mutable_auth()->mutable_factors()->mutable_install_token()->set_value(token);
    return login;
}

TEST(FrameServerTest, AFloodOfLoginsThatMakeNewPlayersKeepsNeitherAPlayerNorAReturningPlayerWaiting) {
    const auto tokenless = [] { return FrameOf(NewPlayerLogin()); };
    const struct {
        const char* Name;
        int Threads;
        std::function<Bytes()> OpeningOf;
        std::size_t BytesAtATime;
    } floods[] = {
        {"logins without a token", 1, tokenless, 0},
        {"from three threads", 3, tokenless, 0},
        {"tokens of the server's form that it never issued", 1,
         [] { return FrameOf(LoginWith(PlayerStore::NewInstallToken())); }, 0},
        {"tokens of another form", 1, [] { return FrameOf(LoginWith("not a token")); }, 0},
        {"logins each followed by a refused request", 1,
         [] {
             auto frames = FrameOf(NewPlayerLogin());
             const auto refused = FrameOf(RequestOf(&Gateway::Dto::Request::mutable_get_catalogs));
             frames.insert(frames.end(), refused.begin(), refused.end());
             return frames;
         },
         0},
        {"logins a byte at a time", 1, tokenless, 1},
    };
    for (const auto& flood : floods) {
        const Testing::TempFolder folder;
        // Far more than the worker could make new players while so many arrive, but not while they are told.
        const LocalServer server({.DataFolder = folder.Path(), .Limits = {.MaxConnections = 512}});
        const auto token = ReturningPlayer(server.Port());
        // Another player: one that holds a second connection loses its older one to make room.
        Holder player(server.Port(), ReturningPlayer(server.Port()));
        {
            Flood strangers(server.Port(), flood.Threads, flood.OpeningOf, flood.BytesAtATime);
            // Put out before it is heard, the game logs in again; nothing keeps it out twice running. Its login has
            // arrived before the next of the flood connects: until then the connection is one that sent nothing.
            const auto returns = [&] {
                std::optional<RawClient> returning;
                strangers.Between([&] { returning.emplace(server.Port(), FrameOf(LoginWith(token))); });
                const auto answer = returning->ReadAnswer();
                return answer && answer->response().success().auth().has_authenticated();
            };
            for (int i = 0; i < 3; ++i) {
                EXPECT_TRUE(returns() || returns()) << flood.Name;
                player.Ask();
            }
        }
    }
}

TEST(FrameServerTest, PastTheBoundAPlayerOnManyConnectionsLosesItsOwnOldestBeforeAnotherPlayerIsPutOut) {
    const Testing::TempFolder folder;
    const LocalServer server({.DataFolder = folder.Path(), .Limits = {.MaxConnections = 6}});
    const auto token = ReturningPlayer(server.Port());
    Holder player(server.Port(), token);
    ASSERT_EQ(player.Token, token);
    // One client's player, logged in again and again, each on a connection of its own that it keeps.
    const auto flooderToken = ReturningPlayer(server.Port());
    std::vector<std::unique_ptr<Holder>> flooder;
    for (int i = 0; i < 12; ++i) {
        flooder.push_back(std::make_unique<Holder>(server.Port(), flooderToken));
        EXPECT_EQ(flooder.back()->Token, flooderToken);
    }

    // The player who waited longest without a request served is still there, and so is the flooder's newest.
    player.Ask();
    flooder.back()->Ask();
    EXPECT_EQ(flooder.front()->Client.ReadPastKeepAlives(), Bytes());
}

TEST(FrameServerTest, APlayersConnectionsThatReadNoneOfTheirAnswersStillMakeRoomBeforeAnotherPlayer) {
    // A request's byte names its player. The crowded player's answers are far more than the sockets hold unread.
    constexpr std::uint8_t Crowded = 'C';
    std::mutex lock;
    int crowdedAnswers = 0;
    std::promise<void> bothAnswered;
    const FrameServer server(
        0,
        [&] {
            return FrameHandler{.Answer =
                                    [&](ByteView request) {
                                        if (request[0] != Crowded) {
                                            return Bytes(request.begin(), request.end());
                                        }
                                        const std::lock_guard guard(lock);
                                        if (++crowdedAnswers == 2) {
                                            bothAnswered.set_value();
                                        }
                                        return Bytes(16 * 1024 * 1024, Crowded);
                                    },
                                .Sort =
                                    [](ByteView request) {
                                        return RequestSort{.Player = std::string(1, static_cast<char>(request[0]))};
                                    }};
        },
        {.MaxConnections = 4});
    const auto asks = [](RawClient& client, std::uint8_t player) {
        client.Send({0, 0, 0, 1, player});
        return client.ReadPastKeepAlives() == Bytes{0, 0, 0, 1} && client.Read(1) == Bytes{player};
    };
    RawClient honest(server.Port());
    ASSERT_TRUE(asks(honest, 'H'));
    RawClient oldest(server.Port(), {0, 0, 0, 1, Crowded});
    RawClient newest(server.Port(), {0, 0, 0, 1, Crowded});
    bothAnswered.get_future().wait();
    // Answered after the crowded ones, so their answers are on their way by then, and stay so.
    ASSERT_TRUE(asks(honest, 'H'));
    RawClient first(server.Port());
    ASSERT_TRUE(asks(first, 'M'));

    // Past the bound the crowded player's oldest goes, though its answer is still being written.
    RawClient second(server.Port());
    ASSERT_TRUE(asks(second, 'N'));
    EXPECT_TRUE(asks(honest, 'H'));
    EXPECT_TRUE(asks(first, 'M'));
}

TEST(FrameServerTest, PlayersThatOneClientMakesAndKeepsBusyPutOutOnlyWhoWaitedLongestAndThatOneComesBackWithAllItHad) {
    const Testing::TempFolder folder;
    const LocalServer server({.DataFolder = folder.Path(), .Limits = {.MaxConnections = 6}});
    const auto token = ReturningPlayer(server.Port());
    // Each of its players is renamed, so the server keeps it for good, and logs in again with its token.
    std::vector<std::string> tokens;
    for (int i = 0; i < 6; ++i) {
        Holder made(server.Port(), "");
        made.Rename("Made " + std::to_string(i));
        tokens.push_back(made.Token);
    }
    std::vector<std::unique_ptr<Holder>> held;
    for (const auto& made : tokens) {
        held.push_back(std::make_unique<Holder>(server.Port(), made));
        ASSERT_FALSE(held.back()->Token.empty());
    }
    const auto keepBusy = [&] {
        for (const auto& holder : held) {
            if (holder) {
                holder->Ask();
            }
        }
    };
    keepBusy();

    auto returning = std::make_unique<Testing::TestClient>(server.Port());
    EXPECT_EQ(returning->LogIn(token), token);
    EXPECT_EQ(returning->Profile().Name(), "Returning");
    auto newcomer = std::make_unique<Testing::TestClient>(server.Port());
    const auto newToken = newcomer->LogIn();
    const auto game = newcomer->FindGame(GameModel::GameMode::Skirmish).GameId;
    // The two that made room come back, and the client keeps all of its connections busier than the two players.
    held[0].reset();
    held[1].reset();
    keepBusy();
    held[0] = std::make_unique<Holder>(server.Port(), tokens[0]);
    held[1] = std::make_unique<Holder>(server.Port(), tokens[1]);
    keepBusy();
    EXPECT_ANY_THROW(returning->OnServer());
    EXPECT_ANY_THROW(newcomer->OnServer());

    // Each comes back with its next request, as the game does, and finds all it had.
    returning = std::make_unique<Testing::TestClient>(server.Port());
    EXPECT_EQ(returning->LogIn(token), token);
    EXPECT_EQ(returning->Profile().Name(), "Returning");
    newcomer = std::make_unique<Testing::TestClient>(server.Port());
    EXPECT_EQ(newcomer->LogIn(newToken), newToken);
    EXPECT_GT(newcomer->Finish(game, SkirmishGameStatistics(1, true)).Silver, 0);
}

int CountIn(const std::filesystem::path& folder, Sql query) {
    Database database(folder / "players.sqlite", "SELECT 1");
    int count = 0;
    database.Run(query, {}, [&](const Row& row) { count = row.Int(0); });
    return count;
}

int NewPlayersKept(const std::filesystem::path& folder) {
    return CountIn(folder, "SELECT count(*) FROM new_players");
}

TEST(FrameServerTest, ANewcomerPutOutAndForgottenAmidStrangersComesBackAsItselfWithItsToken) {
    const Testing::TempFolder folder;
    constexpr int Room = 4;
    constexpr int Strangers = 10;
    {
        const LocalServer server({.DataFolder = folder.Path(), .Limits = {.MaxConnections = Room}, .MaxNewPlayers = 2});
        // Idle on the hangar screen, its login the last that was served to it.
        auto newcomer = std::make_unique<Testing::TestClient>(server.Port());
        const auto first = std::get<Gateway::AuthResult::Authenticated>(newcomer->TryLogIn(""));
        const auto token = first.Unused.InstallToken->Value;
        const auto name = newcomer->Profile().Name();
        // Strangers log in without a token and hold every connection: the newcomer is put out, and then is the oldest
        // new player who is not connected.
        std::vector<std::unique_ptr<Holder>> held;
        for (int i = 0; i < Strangers; ++i) {
            held.push_back(std::make_unique<Holder>(server.Port(), ""));
            ASSERT_FALSE(held.back()->Token.empty());
        }
        EXPECT_ANY_THROW(newcomer->OnServer());

        // It comes back with its next request, as the game does, and goes on as the same player.
        newcomer = std::make_unique<Testing::TestClient>(server.Port());
        const auto again = newcomer->TryLogIn(token);
        ASSERT_TRUE(std::holds_alternative<Gateway::AuthResult::Authenticated>(again)) << Gateway::ToString(again);
        const auto& back = std::get<Gateway::AuthResult::Authenticated>(again);
        EXPECT_EQ(back.PlayerId, first.PlayerId);
        EXPECT_EQ(back.Used.InstallToken->Value, token);
        EXPECT_EQ(back.PlayerVersion.Value(), 1);
        EXPECT_EQ(newcomer->Profile().Name(), name);
        newcomer->Execute<GameModel::ChangeNameCommand>("Back");
        EXPECT_EQ(newcomer->Profile().Name(), "Back");
    }
    // It was forgotten indeed, and the strangers are bounded: only those still connected stayed past the bound.
    EXPECT_LE(NewPlayersKept(folder.Path()), Room);
}

TEST(FrameServerTest, ATokenNeverIssuedMakesTheNewPlayerItNamesBoundedAsALoginWithoutOneAndNeverTakesAnId) {
    const Testing::TempFolder folder;
    const auto tokenOf = [](char digit) { return std::string(64, digit); };
    // A player whose id a token that the store never issued would name, kept for good under a token of its own.
    const auto taken = tokenOf('7');
    std::string ownToken;
    // And a new player of an id made apart from its token, forgotten by the next who came.
    std::string madeBefore;
    {
        GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false, 1);
        const auto id = PlayerStore::NewPlayerOf(taken);
        const auto player = game.LogIn(id).Player;
        ownToken = game.IssueInstallToken(id);
        game.Execute(*player, TransactionId("rename"), GameModel::ChangeNameCommand("Owner"));
        const auto newPlayer = [&](const PlayerId& other) {
            (void)game.LogIn(other);
            return game.IssueInstallToken(other);
        };
        madeBefore = newPlayer(PlayerId("made before"));
        (void)newPlayer(PlayerId("next"));
        ASSERT_FALSE(game.Store().FindPlayerByInstallToken(madeBefore));
    }
    constexpr int Bound = 3;
    {
        const LocalServer server({.DataFolder = folder.Path(), .MaxNewPlayers = Bound});
        struct Case {
            std::string Token;
            bool IsAccepted;
        };
        const std::vector<Case> cases{
            {tokenOf('a'), true},
            {madeBefore, true},
            {tokenOf('A'), false},
            {tokenOf('a').substr(1), false},
            {tokenOf('a') + "0", false},
            {std::string(63, 'a') + "g", false},
            {taken, false},
        };
        for (const auto& [token, isAccepted] : cases) {
            Testing::TestClient client(server.Port());
            const auto result = client.TryLogIn(token);
            if (!isAccepted) {
                EXPECT_TRUE(std::get<Gateway::AuthResult::BadFactors>(result).Invalid.InstallToken) << token;
                EXPECT_ANY_THROW(client.OnServer()) << token;
                continue;
            }
            const auto& made = std::get<Gateway::AuthResult::Authenticated>(result);
            EXPECT_EQ(made.PlayerId, PlayerStore::NewPlayerOf(token));
            EXPECT_EQ(made.Used.InstallToken->Value, token);
            EXPECT_FALSE(made.Unused.InstallToken);
            client.Execute<GameModel::ChangeNameCommand>("Chosen");
            Testing::TestClient again(server.Port());
            EXPECT_EQ(again.LogIn(token), token);
            EXPECT_EQ(again.Profile().Name(), "Chosen");
        }
        // The player whose id was named is untouched.
        Testing::TestClient owner(server.Port());
        EXPECT_EQ(owner.LogIn(ownToken), ownToken);
        EXPECT_EQ(owner.Profile().Name(), "Owner");
        // Chosen tokens make new players no faster than logins without one, and are forgotten past the same bound.
        for (char digit : std::string("012345689")) {
            Testing::TestClient(server.Port()).LogIn(tokenOf(digit));
        }
    }
    {
        // Once the others have left, as a server that starts again knows without waiting, the next one makes room.
        const LocalServer server({.DataFolder = folder.Path(), .MaxNewPlayers = Bound});
        Testing::TestClient(server.Port()).LogIn(tokenOf('b'));
    }
    EXPECT_EQ(NewPlayersKept(folder.Path()), Bound);
}

TEST(PlayerStoreTest, ANewPlayersIdTellsNeitherItsTokenNorTheHashUnderWhichTheTokenIsKept) {
    const Testing::TempFolder folder;
    // One token the server issues, and one that a client chose.
    std::vector<std::pair<std::string, PlayerId>> logins;
    {
        const LocalServer server({.DataFolder = folder.Path()});
        for (const std::string chosen : {"", "c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00"}) {
            Testing::TestClient client(server.Port());
            const auto made = std::get<Gateway::AuthResult::Authenticated>(client.TryLogIn(chosen));
            logins.emplace_back(chosen.empty() ? made.Unused.InstallToken->Value : chosen, made.PlayerId);
        }
    }
    Database database(folder.Path() / "players.sqlite", "SELECT 1");
    for (const auto& [token, id] : logins) {
        EXPECT_EQ(token.find(id.Value()), std::string::npos) << token;
        std::string hash;
        database.Run("SELECT hash FROM install_tokens WHERE player = ?", {id.Value()},
                     [&](const Row& row) { hash = ToHex(row.Blob(0)); });
        ASSERT_FALSE(hash.empty()) << token;
        EXPECT_EQ(hash.find(id.Value()), std::string::npos) << token;
    }
}

TEST(PlayerStoreTest, NewPlayersWhoNeverCameBackAreForgottenPastTheBound) {
    const Testing::TempFolder folder;
    constexpr int Players = PlayerStore::MaxNewPlayers + 3;
    std::vector<std::string> tokens;
    {
        GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
        game.Store().Transact([&] {
            for (int i = 0; i < Players; ++i) {
                const PlayerId id("p" + std::to_string(i));
                const auto player = game.LogIn(id).Player;
                tokens.push_back(game.Store().IssueInstallToken(id));
                if (i == 1) {
                    game.Execute(*player, TransactionId("rename"), GameModel::ChangeNameCommand("Stays"));
                }
            }
        });
        EXPECT_FALSE(game.Store().FindPlayerByInstallToken(tokens[0]));
        EXPECT_EQ(game.Store().FindPlayerByInstallToken(tokens[1]), Some(PlayerId("p1")));
        EXPECT_FALSE(game.Store().FindPlayerByInstallToken(tokens[2]));
        EXPECT_TRUE(game.Store().FindPlayerByInstallToken(tokens[3]));
        EXPECT_TRUE(game.Store().FindPlayerByInstallToken(tokens.back()));
    }
    // Nothing is left of the two who were forgotten: each player's first login, and the rename.
    Database database(folder / "players.sqlite", "SELECT 1");
    int transactions = 0;
    database.Run("SELECT count(*) FROM transactions", {}, [&](const Row& row) { transactions = row.Int(0); });
    EXPECT_EQ(transactions, Players - 2 + 1);
}

/// Gives player p0 results as a server of the layout before kept them, each with the whole player, by game.
void KeepResultsWhole(const std::filesystem::path& folder, const std::vector<std::pair<std::string, Bytes>>& results) {
    Database database(folder / "players.sqlite", "SELECT 1");
    database.Transact([&] {
        database.Run("DROP TABLE game_results");
        database.Run(
            "CREATE TABLE game_results (player TEXT, game TEXT, snapshot BLOB NOT NULL, has_scoreline INTEGER NOT "
            "NULL, scoreline BLOB NOT NULL, others BLOB NOT NULL, PRIMARY KEY (player, game))");
        for (const auto& [game, player] : results) {
            database.Run("INSERT INTO game_results VALUES ('p0', ?, ?, 0, x'', x'')", {game, player});
        }
        database.Run("PRAGMA user_version = 6");
    });
}

TEST(PlayerStoreTest, ANewPlayerForgottenTakesTheRunsOfItsResultsWithIt) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    constexpr int MaxNew = 2;
    PlayerSnapshot player;
    {
        GameService game(catalog, folder.Path(), false, MaxNew);
        player = *game.GetPlayer(*game.LogIn(PlayerId("p0")).Player).Snapshot;
        (void)game.Store().IssueInstallToken(PlayerId("p0"));
    }
    const auto count = [&](Sql query) {
        Database database(folder / "players.sqlite", "SELECT 1");
        int rows = 0;
        database.Run(query, {}, [&](const Row& row) { rows = row.Int(0); });
        return rows;
    };
    // An earlier server kept the whole player as the result of a game that it never issued, and left it new.
    for (int i = 0; i < 20; ++i) {
        player.PushTokenStorage.Tokens.push_back({{PushTokenType::Firebase, std::string(200, 'a' + i)}});
    }
    KeepResultsWhole(folder.Path(), {{"made up", Serializer::PlayerToBytes(player)}});
    {
        GameService opened(catalog, folder.Path(), false, MaxNew);
    }
    ASSERT_GT(count("SELECT count(*) FROM result_runs WHERE player = 'p0'"), 0);

    {
        GameService game(catalog, folder.Path(), false, MaxNew);
        for (int i = 1; i <= MaxNew; ++i) {
            const PlayerId id("p" + std::to_string(i));
            (void)game.LogIn(id);
            (void)game.Store().IssueInstallToken(id);
        }
        EXPECT_FALSE(game.Store().IsStored(PlayerId("p0")));
    }
    EXPECT_EQ(count("SELECT count(*) FROM game_results WHERE player = 'p0'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM result_runs WHERE player = 'p0'"), 0);
}

TEST(PlayerStoreTest, OpeningAFileOfResultsKeptWholeNeedsNoRoomForTheResultsAgain) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    PlayerSnapshot player;
    {
        GameService game(catalog, folder.Path(), false);
        player = *game.GetPlayer(*game.LogIn(PlayerId("p0")).Player).Snapshot;
    }
    for (int i = 0; i < 1000; ++i) {
        player.PushTokenStorage.Tokens.push_back({{PushTokenType::Firebase, std::string(200, 'a' + i % 26)}});
    }
    // Forty results of an earlier server, each keeping the whole player of some 200 KB.
    constexpr int Results = 40;
    const auto whole = Serializer::PlayerToBytes(player);
    std::vector<std::pair<std::string, Bytes>> results;
    for (int i = 0; i < Results; ++i) {
        results.emplace_back("game " + std::to_string(i), whole);
    }
    KeepResultsWhole(folder.Path(), results);
    GameService opened(catalog, folder.Path(), false);
    // The log holds what the opening wrote, until the store closes: the runs, kept once, and not the dropped results.
    const auto log = std::filesystem::file_size(folder / "players.sqlite-wal");
    EXPECT_LT(log, whole.size() * Results / 10) << "of " << whole.size() * Results << " bytes of results";
}

/// Commands that change one part of a player and several, each made for the step that sends it.
std::vector<std::function<std::unique_ptr<ICommand>(int)>> ChangesOfEachPart() {
    using namespace GameModel;
    return {
        [](int n) { return std::make_unique<ChangeNameCommand>("Name" + std::to_string(n % 3)); },
        [](int n) { return std::make_unique<CheatAddCurrencyCommand>(n % 2 == 0 ? "gold" : "silver", 1000 + n); },
        [](int n) { return std::make_unique<CheatAddAllModulesCommand>(1 + n % 4); },
        [](int n) { return std::make_unique<CheatAddExperienceCommand>(50 * n); },
        [](int) { return std::make_unique<CheatMaxUpgradeAllRobotsCommand>(); },
        [](int n) { return std::make_unique<UpdateBattleProgressCommand>("game", 1, n); },
    };
}

TEST(PlayerStoreTest, AChangeWeighedByThePartsThatItTouchedWeighsWhatThePlayerWrittenWholeWeighs) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), /*isDeveloper=*/true);
    const PlayerId id("p");
    auto player = game.LogIn(id).Player;
    using namespace GameModel;
    // Changes of one part and of several, in a random order, with logins and a repeat between them, and the player
    // read again from the store now and then.
    const auto commands = ChangesOfEachPart();
    std::mt19937 random(11);
    int weighed = 0;
    // What a repeat sends again under its id: the first command sent, or the first that went unchecked since the next
    // change last knew what the player weighed before it.
    std::optional<TransactionId> first;
    std::optional<TransactionId> firstUnchecked;
    // What the player weighs now, as the last login answered it or written whole after the last change, and what it
    // weighed before its last change.
    auto size = game.LogIn(id).PlayerBytes.size();
    std::size_t sizeBeforeLast = 0;
    // Whether the next change knows what the player weighed before it: not after a change that went unchecked, until
    // a login, a read or a change that is checked.
    bool isKnown = true;
    // At least as many steps as it takes to weigh enough changes, within a bound that only a fault reaches.
    for (int n = 0; n < 400 && (n < 80 || weighed <= 40); ++n) {
        const auto pick = random() % (commands.size() + 4);
        if (pick == commands.size()) {
            size = game.LogIn(id).PlayerBytes.size();
            isKnown = true;
            firstUnchecked.reset();
            continue;
        }
        if (pick == commands.size() + 1) {
            player->DetachPlayer();
            isKnown = true;
            firstUnchecked.reset();
            continue;
        }
        const bool isRepeat = pick == commands.size() + 2;
        const bool isUnchecked = pick == commands.size() + 3;
        if (isRepeat && !first) {
            continue;
        }
        const auto command = commands[isRepeat ? 0 : isUnchecked ? n % commands.size() : pick](n);
        const auto transaction = !isRepeat                        ? TransactionId("t" + std::to_string(n))
                                 : firstUnchecked && random() % 2 ? *firstUnchecked
                                                                  : *first;
        first = first.value_or(transaction);
        const auto done = game.Execute(*player, transaction, *command);
        if (done.Events.empty()) {
            continue;
        }
        if (!isRepeat) {
            sizeBeforeLast = size;
        }
        if (isUnchecked) {
            size = Serializer::PlayerSize(*game.GetPlayer(*player).Snapshot);
            isKnown = false;
            firstUnchecked = firstUnchecked.value_or(transaction);
            continue;
        }
        ++weighed;
        const auto sizes = game.Weigh(*player, done);
        if (isKnown) {
            EXPECT_EQ(sizes.Before, std::optional(size)) << n;
        } else if (sizes.Before) {
            // Only a repeat of the change that went unchecked, which then counts as that change.
            EXPECT_TRUE(isRepeat) << n;
            EXPECT_EQ(*sizes.Before, sizeBeforeLast) << n;
        }
        isKnown = true;
        firstUnchecked.reset();
        size = Serializer::PlayerSize(*game.GetPlayer(*player).Snapshot);
        EXPECT_EQ(sizes.After, size) << n;
    }
    EXPECT_GT(weighed, 40);

    // The first of two changes that went unchecked, sent again, tells nothing of what the second changed.
    const auto checked = game.Execute(*player, TransactionId("checked"), ChangeNameCommand("Checked"));
    ASSERT_TRUE(game.Weigh(*player, checked).Before);
    const auto unchecked = TransactionId("unchecked");
    (void)game.Execute(*player, unchecked, CheatAddCurrencyCommand("gold", 5));
    (void)game.Execute(*player, TransactionId("unchecked too"), ChangeNameCommand("Unchecked"));
    const auto sizes = game.Weigh(*player, game.Execute(*player, unchecked, CheatAddCurrencyCommand("gold", 5)));
    EXPECT_EQ(sizes.Before, std::nullopt);
    EXPECT_EQ(sizes.After, Serializer::PlayerSize(*game.GetPlayer(*player).Snapshot));
}

TEST(PlayerStoreTest, APlayerWrittenAgainOnlyWhereChangesTouchedItIsThePlayerWrittenWhole) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), /*isDeveloper=*/true);
    const PlayerId id("p");
    auto player = game.LogIn(id).Player;
    using namespace GameModel;
    const auto commands = ChangesOfEachPart();
    const auto written = [](const PlayerSnapshot& snapshot) {
        std::string bytes;
        Serializer::PlayerToBytes(snapshot, bytes);
        return bytes;
    };
    const auto whole = [&] { return written(*game.GetPlayer(*player).Snapshot); };
    std::mt19937 random(5);
    int games = 0;
    // Checked and unchecked changes, repeats, refused changes, logins, games and reads from the store, in a random
    // order, each followed by the player written as it stands.
    for (int n = 0; n < 300; ++n) {
        const auto pick = random() % (commands.size() + 6);
        if (pick < commands.size()) {
            game.RequireLoadable(*player,
                                 game.Execute(*player, TransactionId("t" + std::to_string(n)), *commands[pick](n)));
        } else if (pick == commands.size()) {
            (void)game.Execute(*player, TransactionId("u" + std::to_string(n)), *commands[n % commands.size()](n));
        } else if (pick == commands.size() + 1) {
            game.RequireLoadable(*player, game.Execute(*player, TransactionId("t0"), *commands[0](0)));
        } else if (pick == commands.size() + 2) {
            EXPECT_THROW(game.Atomically(
                             [&] {
                                 (void)game.Execute(*player, TransactionId("r" + std::to_string(n)), *commands[1](n));
                                 throw Gateway::ServerException(Gateway::ErrorCodes::InvalidRequest, "Refused.");
                             },
                             player),
                         Gateway::ServerException);
        } else if (pick == commands.size() + 3) {
            (void)game.LogIn(id);
        } else if (pick == commands.size() + 4) {
            player->DetachPlayer();
        } else {
            const auto found = game.FindGame(*player, GameMode::Skirmish);
            EXPECT_EQ(*found.PlayerBytes, written(found.Teams.front().Members.front().Snapshot));
            const auto finished =
                game.FinishGame(*player, found.Id, std::make_shared<SkirmishGameStatistics>(1, n % 2 == 0));
            ASSERT_TRUE(finished.PlayerBytes);
            EXPECT_EQ(*finished.PlayerBytes, written(finished.Result.Snapshot));
            if (!finished.Result.Transaction.Events.empty()) {
                game.RequireLoadable(*player, finished.Result.Transaction);
            }
            ++games;
        }
        ASSERT_EQ(*game.WritePlayer(*player).Bytes, whole()) << n;
    }
    EXPECT_GT(games, 20);
    // A result that the server holds no open game of records nothing written of the player.
    EXPECT_FALSE(game.FinishGame(*player, GameId("never issued"), std::make_shared<SkirmishGameStatistics>(1, true))
                     .PlayerBytes);
}

TEST(PlayerStoreTest, AResultKeptAlreadyIsAnsweredAsItWasKeptEvenOfAGameLeftOpenBesideIt) {
    const Testing::TempFolder folder;
    std::optional<GameService> game;
    const auto open = [&] {
        game.emplace(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
        return game->LogIn(PlayerId("p")).Player;
    };
    auto player = open();
    const auto found = game->FindGame(*player, GameModel::GameMode::Skirmish);
    const auto won = std::make_shared<SkirmishGameStatistics>(1, true);
    const auto first = game->FinishGame(*player, found.Id, won);
    ASSERT_TRUE(first.PlayerBytes);
    player.reset();
    game.reset();
    {
        Database database(folder / "players.sqlite", "SELECT 1");
        database.Run("INSERT INTO open_games VALUES ('p', ?, ?)",
                     {found.Id.Value(), static_cast<std::int64_t>(GameModel::GameMode::Skirmish)});
    }
    player = open();
    ASSERT_TRUE(game->Store().IsGameOpen(PlayerId("p"), found.Id));
    const auto again = game->FinishGame(*player, found.Id, won);
    EXPECT_FALSE(again.PlayerBytes);
    EXPECT_EQ(Serializer::PlayerToBytes(again.Result.Snapshot), ToBytes(*first.PlayerBytes));
}

TEST(PlayerStoreTest, ACommandSentAgainChangesNothingWhetherOrNotThePlayerWasReadAgainFromTheStore) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const PlayerId id("p");
    const auto player = game.LogIn(id).Player;
    // A squad is a list of whole numbers, which the store gives back at its own width.
    const auto sendSquad = [&](const std::string& transaction) {
        return game.Execute(*player, TransactionId(transaction),
                            GameModel::UpdateBattleFormationCommand(1, {-1, 1, -1}, {0, 4, 5}));
    };
    ASSERT_FALSE(sendSquad("first").Events.empty());
    PlayerState fresh(id);
    EXPECT_TRUE(*game.GetPlayer(*player).Snapshot == *game.GetPlayer(fresh).Snapshot);

    const auto held = sendSquad("again");
    player->DetachPlayer();
    const auto readAgain = sendSquad("once more");
    EXPECT_TRUE(held.Events.empty());
    EXPECT_TRUE(readAgain.Events.empty());
    EXPECT_EQ(readAgain.VersionAfterExecution, held.VersionAfterExecution);
}

TEST(PlayerStoreTest, APlayerWhoComesBackSoonIsNotReadAgainUnlessManyOthersLoggedInMeanwhile) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const PlayerId id("p");
    {
        const auto player = game.LogIn(id).Player;
        for (int i = 0; i < 5; ++i) {
            (void)game.Execute(*player, TransactionId("c" + std::to_string(i)),
                               GameModel::UpdateBattleProgressCommand("g", 1, i + 1));
        }
    }
    const auto stepsOfLogin = [&](const PlayerHandle& otherConnection = nullptr) {
        const auto before = game.Store().Steps();
        const auto login = game.LogIn(id);
        EXPECT_TRUE(!otherConnection || login.Player == otherConnection);
        return game.Store().Steps() - before;
    };
    (void)game.LogIn(id);
    // Logins that change nothing but the time, each as the one before.
    const auto back = stepsOfLogin();
    auto connected = game.LogIn(id).Player;
    EXPECT_EQ(stepsOfLogin(connected), back);
    for (std::size_t i = 0; i < GameService::MaxHeldPlayers; ++i) {
        (void)game.LogIn(PlayerId("other " + std::to_string(i)));
    }
    EXPECT_EQ(stepsOfLogin(connected), back);
    connected.reset();
    for (std::size_t i = 0; i < GameService::MaxHeldPlayers; ++i) {
        (void)game.LogIn(PlayerId("other " + std::to_string(i)));
    }
    // Its snapshot and the changes since.
    const auto read = stepsOfLogin();
    EXPECT_GT(read, back + 10) << back;
}

TEST(PlayerStoreTest, PlayersNearTheSizeBoundAreHeldOnlyWithinTheBytesThatHeldPlayersMayTake) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // More players of nearly a megabyte, written as a client that brings device tokens grows them, than fit.
    const int players = static_cast<int>(GameService::MaxHeldBytes / (2 * GameService::MaxPlayerSize)) + 2;
    const auto idOf = [](int i) { return PlayerId("big " + std::to_string(i)); };
    PlayerSnapshot big;
    {
        GameService game(catalog, folder.Path(), false);
        for (int i = 0; i < players; ++i) {
            const auto player = game.LogIn(idOf(i)).Player;
            big = *game.GetPlayer(*player).Snapshot;
        }
    }
    auto& tokens = big.PushTokenStorage.Tokens;
    while (Serializer::PlayerSize(big) < GameService::MaxKeptSize - 1000) {
        tokens.push_back({{PushTokenType::Firebase, std::to_string(tokens.size()) + std::string(200, 't')}});
    }
    {
        Database database(folder.Path() / "players.sqlite", "SELECT 1");
        database.Run("UPDATE snapshots SET data = ?", {Serializer::PlayerToBytes(big)});
    }
    GameService game(catalog, folder.Path(), false);
    const auto stepsOfLogin = [&](int i) {
        const auto before = game.Store().Steps();
        (void)game.LogIn(idOf(i));
        return game.Store().Steps() - before;
    };
    for (int i = 0; i < players; ++i) {
        (void)stepsOfLogin(i);
    }
    const auto held = stepsOfLogin(players - 1);
    // The first are let go of, though far fewer than the players that may be held.
    EXPECT_GT(stepsOfLogin(0), held + 10);
    EXPECT_EQ(stepsOfLogin(players - 2), held);
}

TEST(PlayerStoreTest, AHeldPlayerIsTakenToHoldTheMemoryThatItTakesAndLittleMore) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "The sanitizers' allocators keep what the system's counts apart.";
#endif
#endif
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    const PlayerId starter("starter"), byModules("modules"), byTokens("tokens");
    {
        GameService game(catalog, folder.Path(), /*isDeveloper=*/true);
        (void)game.LogIn(starter);
        const auto player = game.LogIn(byModules).Player;
        // Some 3,000 small items, as many games would bring.
        while (game.GetPlayer(*player).Snapshot->Inventory.Items.size() < 3'000) {
            (void)game.Execute(*player, TransactionId::Generate(), GameModel::CheatAddAllModulesCommand(20));
        }
        const auto tokens = game.LogIn(byTokens).Player;
        for (int i = 0; i < 200; ++i) {
            (void)game.LogIn(
                byTokens, {},
                {.PushToken = PushTokenId{.DeviceRegistrationToken = std::to_string(i) + std::string(1'000, 't')}});
        }
    }
    GameService game(catalog, folder.Path(), false);
    // What the server makes once, at its first login, is not any player's.
    (void)game.LogIn(PlayerId("first"));
    for (const auto& id : {starter, byModules, byTokens}) {
        // Logged in once first, and the player then let go of, so that what the database keeps of its pages is not
        // counted as the player's.
        const auto counted = game.HeldBytes();
        game.LogIn(id).Player->DetachPlayer();
        const auto before = mallinfo2().uordblks;
        (void)game.LogIn(id);
        const auto takes = mallinfo2().uordblks - before;
        const auto taken = game.HeldBytes() - counted;
        EXPECT_GE(taken, takes) << id.Value();
        // Nor much more, so that the bound on all players in memory holds as many as fit in it.
        EXPECT_LE(taken, 4 * takes / 3 + GameService::HeldPlayerOverhead) << id.Value();
    }
}

TEST(PlayerStoreTest, ConnectedPlayersTakeNoMoreMemoryThanPlayersMayHoldAndThoseLetGoAreReadAgainAsStored) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "The sanitizers' allocators keep what the system's counts apart.";
#endif
#endif
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    constexpr int Players = 8;
    const auto idOf = [](int i) { return PlayerId("modules" + std::to_string(i)); };
    {
        GameService game(catalog, folder.Path(), /*isDeveloper=*/true);
        for (int i = 0; i < Players; ++i) {
            const auto player = game.LogIn(idOf(i)).Player;
            // Some 2,000 small items each, as many games would bring.
            while (game.GetPlayer(*player).Snapshot->Inventory.Items.size() < 2'000) {
                (void)game.Execute(*player, TransactionId::Generate(), GameModel::CheatAddAllModulesCommand(20));
            }
        }
    }
    // Room for two such players, where eight stay connected.
    constexpr std::size_t Bound = 4 * 1024 * 1024;
    GameService game(catalog, folder.Path(), false, PlayerStore::MaxNewPlayers, Bound);
    // What the server makes once, at its first login, and what the database keeps of its pages, are not the players'.
    (void)game.LogIn(PlayerId("first"));
    for (int i = 0; i < Players; ++i) {
        PlayerState read(idOf(i));
        (void)game.GetPlayer(read);
    }
    // As a connection serves them: each request inside the work that keeps what it stores.
    const auto serve = [&](PlayerHandle& player, const std::function<void()>& work) { game.Atomically(work, player); };
    const auto before = mallinfo2().uordblks;
    std::vector<PlayerHandle> connected(Players);
    std::vector<Transaction> renames;
    for (int i = 0; i < Players; ++i) {
        serve(connected[i], [&] { connected[i] = game.LogIn(idOf(i)).Player; });
        serve(connected[i], [&] {
            renames.push_back(game.Execute(*connected[i], TransactionId("rename"),
                                           GameModel::ChangeNameCommand("Name" + std::to_string(i))));
        });
        EXPECT_LE(game.PlayerBytes(), Bound) << i;
    }
    const auto takes = mallinfo2().uordblks - before;
    EXPECT_LE(takes, Bound);

    // Those served longest ago hold nothing in memory until their next request, which reads them as they are stored.
    EXPECT_EQ(connected.front()->Player(), nullptr);
    EXPECT_NE(connected.back()->Player(), nullptr);
    for (int i = 0; i < Players; ++i) {
        Transaction repeat = renames[i];
        serve(connected[i], [&] {
            repeat = game.Execute(*connected[i], TransactionId("rename"), GameModel::ChangeNameCommand("Other"));
        });
        EXPECT_EQ(repeat, renames[i]) << i;
        serve(connected[i], [&] {
            (void)game.Execute(*connected[i], TransactionId("again"),
                               GameModel::ChangeNameCommand("Again" + std::to_string(i)));
        });
        PlayerState stored(idOf(i));
        const auto [snapshot, version] = game.GetPlayer(stored);
        EXPECT_EQ(game.GetPlayer(*connected[i]).Version, version) << i;
        EXPECT_TRUE(*game.GetPlayer(*connected[i]).Snapshot == *snapshot) << i;
        EXPECT_EQ(GameModel::KvtProfile(ProfileUnion(snapshot->Profile)).Name(), "Again" + std::to_string(i));
        EXPECT_LE(game.PlayerBytes(), Bound) << i;
    }
}

TEST(PlayerStoreTest, APlayerHeldAfterItsConnectionsHaveGoneIsWhatTheStoreHoldsWhateverCameBefore) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // Past two new players, those not connected are forgotten, held or not.
    constexpr int Bound = 2;
    auto game = std::make_unique<GameService>(catalog, folder.Path(), /*isDeveloper=*/true, Bound);
    using namespace GameModel;
    const std::vector<std::function<std::unique_ptr<ICommand>(int)>> commands{
        [](int n) { return std::make_unique<ChangeNameCommand>("Name" + std::to_string(n % 3)); },
        [](int n) { return std::make_unique<CheatAddCurrencyCommand>(n % 2 == 0 ? "gold" : "silver", 1000 + n); },
        [](int n) { return std::make_unique<CheatAddAllModulesCommand>(1 + n % 4); },
        [](int) { return std::make_unique<CheatMaxUpgradeAllRobotsCommand>(); },
        [](int n) {
            return std::make_unique<UpdateBattleFormationCommand>(1, std::vector{-1, 1 + n % 2, -1},
                                                                  std::vector{0, 4, 5});
        },
        [](int n) { return std::make_unique<UpdateBattleProgressCommand>("game", 1, n); },
        // Refused: no such robot.
        [](int) { return std::make_unique<UpgradeRobotCommand>(9999); },
    };
    // Two players who stay, and two who only ever log in and so may be forgotten.
    const std::vector<PlayerId> ids{PlayerId("a"), PlayerId("b"), PlayerId("new 1"), PlayerId("new 2")};
    const auto isNew = [&](const PlayerId& id) { return id.Value().starts_with("new"); };
    std::map<PlayerId, PlayerHandle> connected;
    std::map<PlayerId, std::vector<int>> sent;
    std::mt19937 random(7);
    int logins = 0, held = 0, strangers = 0;
    const auto logIn = [&](const PlayerId& id, const ProfileAttributes& attributes = {}) {
        const bool wasConnected = connected.contains(id);
        auto login = game->LogIn(id, {}, attributes);
        // Whatever the login was made of, its player is the one the store now gives anyone who reads it.
        PlayerState fresh(id);
        const auto stored = game->GetPlayer(fresh);
        EXPECT_TRUE(*stored.Snapshot == login.Result.Player) << logins;
        EXPECT_EQ(stored.Version, login.Result.Transaction.VersionAfterExecution) << logins;
        EXPECT_TRUE(std::ranges::equal(Serializer::PlayerToBytes(*stored.Snapshot), AsBytes(login.PlayerBytes)))
            << logins;
        ++logins;
        held += wasConnected ? 0 : 1;
        return login;
    };
    for (const auto& id : ids) {
        const auto login = logIn(id);
        isNew(id) ? (void)game->IssueInstallToken(id)
                  : (void)game->Execute(*login.Player, TransactionId("stays"), ChangeNameCommand("Stays"));
    }
    for (int n = 0; n < 400; ++n) {
        const auto& id = ids[random() % ids.size()];
        switch (random() % 9) {
            case 0:
            case 1: {
                // Logging in, now and then with a locale or a device token, and staying connected or not.
                const auto kind = random() % 4;
                const ProfileAttributes attributes{
                    .PushToken = kind == 1
                                     ? Some(PushTokenId{.DeviceRegistrationToken = "device" + std::to_string(n % 3)})
                                     : None,
                    .Locale = kind == 2 ? Some(Locale(n % 2 == 0 ? "en" : "de")) : None};
                auto login = logIn(id, attributes);
                if (random() % 2 == 0) {
                    connected[id] = std::move(login.Player);
                }
                break;
            }
            case 2:
            case 3: {
                // A command, or one sent again, as a connection sends it: refused, it keeps nothing.
                const auto player = connected.contains(id) ? connected[id] : logIn(id).Player;
                auto& mine = sent[id];
                const bool isRepeat = !mine.empty() && random() % 3 == 0;
                const int number = isRepeat ? mine[random() % mine.size()] : n;
                if (!isRepeat) {
                    mine.push_back(n);
                }
                const auto command = commands[number % commands.size()](number);
                try {
                    game->Atomically(
                        [&] {
                            const auto done =
                                game->Execute(*player, TransactionId("t" + std::to_string(number)), *command);
                            if (!done.Events.empty()) {
                                game->RequireLoadable(*player, done);
                            }
                        },
                        player);
                } catch (const std::exception&) {
                }
                break;
            }
            case 4: connected.erase(id); break;
            case 5: {
                // A login whose answer fails after it is undone, as a connection's is.
                PlayerHandle player;
                EXPECT_THROW(game->Atomically(
                                 [&] {
                                     player = game->LogIn(id).Player;
                                     throw IOException("The answer did not fit.");
                                 },
                                 player),
                             IOException);
                break;
            }
            case 6: {
                // Strangers, for whom the new players who are not connected make room.
                const PlayerId stranger("stranger " + std::to_string(strangers++));
                (void)game->LogIn(stranger);
                (void)game->IssueInstallToken(stranger);
                break;
            }
            case 7:
                if (random() % 4 == 0) {
                    connected.clear();
                    game.reset();
                    game = std::make_unique<GameService>(catalog, folder.Path(), true, Bound);
                }
                break;
            default: (void)logIn(id); break;
        }
    }
    EXPECT_GT(held, 100);
}

TEST(PlayerStoreTest, LoggingInAgainLeavesAPlayerNewToBeForgottenWhileARenameOrAGameKeepsItAlsoAfterARestart) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    constexpr int Bound = 4;
    std::map<std::string, std::string> tokens;
    const auto comes = [&](GameService& game, const std::string& name) {
        const PlayerId id(name);
        (void)game.LogIn(id);
        tokens[name] = game.IssueInstallToken(id);
        return id;
    };
    {
        GameService game(catalog, folder.Path(), false, Bound);
        const auto again = comes(game, "logs in again");
        (void)game.LogIn(again);
        (void)game.LogIn(again);
        const auto renames = game.LogIn(comes(game, "renames")).Player;
        game.Execute(*renames, TransactionId("rename"), GameModel::ChangeNameCommand("Kept"));
        (void)comes(game, "comes back after a restart");
        (void)game.FindGame(*game.LogIn(comes(game, "plays")).Player, GameModel::GameMode::Skirmish);
    }
    {
        // As an earlier server left a player with a game open: among the new ones.
        Database database(folder.Path() / "players.sqlite", "SELECT 1");
        database.Run("INSERT INTO new_players (player) VALUES ('plays')");
    }
    {
        GameService game(catalog, folder.Path(), false, Bound);
        const auto back = game.LogIn(PlayerId("comes back after a restart")).Player;
        game.Execute(*back, TransactionId("rename"), GameModel::ChangeNameCommand("Back"));
        for (int i = 0; i < 2 * Bound; ++i) {
            (void)game.LogIn(comes(game, "stranger" + std::to_string(i)));
        }
        // Of the new players, the last strangers are kept.
        const std::set<std::string> forgotten{"logs in again", "stranger0", "stranger1", "stranger2", "stranger3"};
        for (const auto& [name, token] : tokens) {
            EXPECT_EQ(static_cast<bool>(game.Store().FindPlayerByInstallToken(token)), !forgotten.contains(name))
                << name;
            EXPECT_EQ(game.Store().IsStored(PlayerId(name)), !forgotten.contains(name)) << name;
        }
    }
    EXPECT_EQ(NewPlayersKept(folder.Path()), Bound);
    EXPECT_EQ(CountIn(folder.Path(), "SELECT count(*) FROM snapshots"), Bound + 3);
}

TEST(PlayerStoreTest, EachLoginIsAVersionOfItsOwnSoThatOneVersionIsAlwaysOnePlayer) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    const PlayerId id("p");
    std::vector<Login> logins;
    {
        GameService game(catalog, folder.Path(), false);
        for (int i = 0; i < 4; ++i) {
            // Each login loads the player as it is stored, as after a restart.
            logins.push_back(game.LogIn(id));
            logins.back().Player.reset();
        }
    }
    for (std::size_t i = 1; i < logins.size(); ++i) {
        EXPECT_NE(logins[i].Result.Player.Profile.LastLogin, logins[i - 1].Result.Player.Profile.LastLogin) << i;
        EXPECT_EQ(logins[i].Result.Transaction.VersionAfterExecution.Value(),
                  logins[i - 1].Result.Transaction.VersionAfterExecution.Value() + 1)
            << i;
    }
    GameService game(catalog, folder.Path(), false);
    PlayerState fresh(id);
    const auto loaded = game.GetPlayer(fresh);
    EXPECT_EQ(*loaded.Snapshot, logins.back().Result.Player);
    EXPECT_EQ(loaded.Version, logins.back().Result.Transaction.VersionAfterExecution);
}

TEST(PlayerStoreTest, LoggingInAgainAndAgainKeepsOneRowWhateverTheLoginsBringAndThePlayerLoadsAsItWasLeft) {
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // The same catalog under another version, as an edit of its files makes one.
    const Testing::TempFolder edited;
    std::filesystem::copy(CatalogFiles::StarterFolder(), edited.Path(), std::filesystem::copy_options::recursive);
    std::ofstream(edited / "settings.json", std::ios::app) << "\n";
    const auto other = CatalogFiles::Load(edited.Path());
    ASSERT_NE(catalog->Raw->Version(), other->Raw->Version());

    struct Step {
        std::string Locale = {};
        std::string Token = {};
        bool IsOtherCatalog = false;
        /// The login is first made and rolled back, as a refused request is, and then made again.
        bool IsRolledBackFirst = false;
    };
    const auto steps = [](int count, const std::function<Step(int)>& step) {
        std::vector<Step> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(step(i));
        }
        return made;
    };
    struct Case {
        int ChangesBefore;
        std::vector<Step> Logins;
        /// The rows that the logins keep: a load reads none under a snapshot again, and a change that is no login's
        /// is none that a login may take the place of.
        int LoginRows;
    };
    const std::vector<Step> plain(4);
    const auto tokenFirst = [](int i) { return Step{.Token = i == 0 ? "device" : ""}; };
    // Past two snapshots, so that a login's change under the last snapshot is joined with the one after it.
    const int many = 2 * PlayerStore::SnapshotInterval + 3;
    const std::vector<Case> cases{
        {0, plain, 1},
        {1, plain, 1},
        // The first login comes right after a snapshot, or the second reaches one.
        {PlayerStore::SnapshotInterval - 2, plain, 2},
        {PlayerStore::SnapshotInterval - 3, plain, 2},
        {PlayerStore::SnapshotInterval - 2, steps(4, tokenFirst), 2},
        {0, {{"en"}, {"en"}, {}, {"en"}}, 1},
        {0, {{}, {"en"}, {}, {"de"}}, 1},
        {0, steps(many, [](int i) { return Step{i % 2 == 0 ? "en" : "de"}; }), 2},
        {0, steps(many, [](int i) { return Step{.IsOtherCatalog = i % 3 == 1}; }), 2},
        {0, steps(many, [](int i) { return Step{.Token = i % 10 == 3 ? "device" + std::to_string(i) : ""}; }), 2},
        // Device tokens that fill a login's change under the snapshot leave it as it is.
        {0, steps(many, [](int i) { return Step{.Token = std::to_string(i) + std::string(2000, 't')}; }), 3},
        {0,
         {{},
          {.Locale = "de", .IsRolledBackFirst = true},
          {.Token = "device", .IsOtherCatalog = true},
          {.Locale = "en", .Token = "other device", .IsRolledBackFirst = true},
          {}},
         1},
    };
    struct RolledBack {};
    // The store knows the change that it wrote last, and a store opened again reads it.
    for (const bool isOpenedAgain : {false, true}) {
        SCOPED_TRACE(isOpenedAgain ? "opened again before each login" : "open throughout");
        const Testing::TempFolder folder;
        std::vector<Login> last(cases.size());
        {
            std::optional<GameService> game(std::in_place, catalog, folder.Path(), false);
            auto opened = catalog;
            for (std::size_t p = 0; p < cases.size(); ++p) {
                const PlayerId id("p" + std::to_string(p));
                auto player = game->LogIn(id).Player;
                for (int i = 0; i < cases[p].ChangesBefore; ++i) {
                    game->Execute(*player, TransactionId("c" + std::to_string(i)),
                                  GameModel::UpdateBattleProgressCommand("g", 1, i + 1));
                }
                // The player stays held, as by another connection, so that the player loaded at the end is compared
                // with the one that the logins made.
                for (const auto& step : cases[p].Logins) {
                    const auto& catalogOfStep = step.IsOtherCatalog ? other : catalog;
                    if (isOpenedAgain || catalogOfStep != opened) {
                        player.reset();
                        last[p].Player.reset();
                        game.reset();
                        game.emplace(catalogOfStep, folder.Path(), false);
                        opened = catalogOfStep;
                    }
                    const ProfileAttributes attributes{
                        .PushToken =
                            step.Token.empty() ? None : Some(PushTokenId{.DeviceRegistrationToken = step.Token}),
                        .Locale = step.Locale.empty() ? None : Some(Locale(step.Locale))};
                    if (step.IsRolledBackFirst) {
                        EXPECT_THROW(game->Atomically(
                                         [&] {
                                             (void)game->LogIn(id, {}, attributes);
                                             throw RolledBack();
                                         },
                                         last[p].Player),
                                     RolledBack);
                    }
                    last[p] = game->LogIn(id, {}, attributes);
                }
                last[p].Player.reset();
                EXPECT_EQ(last[p].Result.Transaction.VersionAfterExecution.Value(),
                          1 + cases[p].ChangesBefore + std::ssize(cases[p].Logins))
                    << p;
            }
        }
        {
            GameService game(catalog, folder.Path(), false);
            for (std::size_t p = 0; p < cases.size(); ++p) {
                PlayerState fresh(PlayerId("p" + std::to_string(p)));
                const auto loaded = game.GetPlayer(fresh);
                // As a client reads it.
                EXPECT_EQ(Serializer::PlayerToBytes(*loaded.Snapshot), Serializer::PlayerToBytes(last[p].Result.Player))
                    << p;
                EXPECT_EQ(loaded.Version, last[p].Result.Transaction.VersionAfterExecution) << p;
            }
        }
        {
            // A snapshot lies at every so many versions, those of logins that kept no row of their own too.
            Database database(folder.Path() / "players.sqlite", "SELECT 1");
            for (std::size_t p = 0; p < cases.size(); ++p) {
                const int version = last[p].Result.Transaction.VersionAfterExecution.Value();
                int snapshot = 0;
                int rows = 0;
                database.Run("SELECT version FROM snapshots WHERE player = ?", {"p" + std::to_string(p)},
                             [&](const Row& row) { snapshot = row.Int(0); });
                database.Run("SELECT count(*) FROM transactions WHERE player = ?", {"p" + std::to_string(p)},
                             [&](const Row& row) { rows = row.Int(0); });
                EXPECT_EQ(snapshot, std::max(1, version - version % PlayerStore::SnapshotInterval)) << p;
                EXPECT_EQ(rows, 1 + cases[p].ChangesBefore + cases[p].LoginRows) << p;
            }
        }
    }
}

TEST(PlayerStoreTest, BesideManyConnectedNewPlayersALoginCostsTheSameForgetsNoneOfThemAndStillBoundsTheOthers) {
    const Testing::TempFolder folder;
    constexpr int Bound = 10;
    std::vector<std::string> tokens;
    {
        GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false, Bound);
        std::vector<PlayerHandle> connected;
        std::vector<std::string> connectedTokens;
        const auto comes = [&](bool staysConnected) {
            const PlayerId id("p" + std::to_string(tokens.size()));
            auto player = game.LogIn(id).Player;
            tokens.push_back(game.IssueInstallToken(id));
            if (staysConnected) {
                connected.push_back(std::move(player));
                connectedTokens.push_back(tokens.back());
            }
        };
        const auto stepsOfALogin = [&] {
            const auto steps = game.Store().Steps();
            comes(false);
            return game.Store().Steps() - steps;
        };
        for (int i = 0; i < Bound + 5; ++i) {
            comes(true);
        }
        (void)stepsOfALogin();
        const auto few = stepsOfALogin();
        for (int i = 0; i < 300; ++i) {
            comes(true);
        }
        EXPECT_LE(stepsOfALogin(), few + 20);
        // Beside them, those who come and go are still bounded: all but the last few are forgotten.
        const auto idleFrom = tokens.size();
        for (int i = 0; i < 100; ++i) {
            comes(false);
        }
        const auto idleKept = std::count_if(
            tokens.begin() + static_cast<std::ptrdiff_t>(idleFrom), tokens.end(),
            [&](const auto& token) { return static_cast<bool>(game.Store().FindPlayerByInstallToken(token)); });
        EXPECT_LE(idleKept, 20);
        for (const auto& token : connectedTokens) {
            EXPECT_TRUE(game.Store().FindPlayerByInstallToken(token)) << token;
        }

        // Once they have left, the logins that come make room again, the oldest first.
        connected.clear();
        for (int i = 0; i < 60; ++i) {
            comes(false);
        }
        EXPECT_FALSE(game.Store().FindPlayerByInstallToken(tokens.front()));
        EXPECT_TRUE(game.Store().FindPlayerByInstallToken(tokens.back()));
    }
    EXPECT_EQ(NewPlayersKept(folder.Path()), Bound);
}

TEST(PlayerStoreTest, StrangersWhoLeaveTheirGamesOpenNeitherLockANewcomerOutNorSlowTheLoginNorLoseTheirGames) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    std::vector<std::pair<std::string, GameId>> strangers;
    const auto strangersCome = [&](int count) {
        game.Store().Transact([&] {
            for (int i = 0; i < count; ++i) {
                const PlayerId id("stranger" + std::to_string(strangers.size()));
                const auto player = game.LogIn(id).Player;
                strangers.emplace_back(game.IssueInstallToken(id),
                                       game.FindGame(*player, GameModel::GameMode::Skirmish).Id);
            }
        });
    };
    // Each has gone, and left a game open. Newcomers still come in, and nobody is forgotten who may come back.
    const auto newcomerComes = [&] {
        const PlayerId id("newcomer" + std::to_string(strangers.size()));
        const auto steps = game.Store().Steps();
        const auto newcomer = game.LogIn(id).Player;
        const auto token = game.IssueInstallToken(id);
        const auto spent = game.Store().Steps() - steps;
        EXPECT_EQ(game.Store().FindPlayerByInstallToken(token), Some(id));
        EXPECT_TRUE(game.Store().IsGameOpen(id, game.FindGame(*newcomer, GameModel::GameMode::Skirmish).Id));
        return spent;
    };
    strangersCome(PlayerStore::MaxNewPlayers);
    const auto first = newcomerComes();
    strangersCome(PlayerStore::MaxNewPlayers);
    EXPECT_LE(newcomerComes(), first + 20);
    for (int i = 0; const auto& [token, open] : strangers) {
        const PlayerId id("stranger" + std::to_string(i++));
        EXPECT_EQ(game.Store().FindPlayerByInstallToken(token), Some(id));
        EXPECT_TRUE(game.Store().IsGameOpen(id, open));
    }
}

TEST(PlayerStoreTest, PlayersWhoTakeTurnsEachKeepTheirOwnHistoryAndTransactionIds) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // Past a snapshot, so that a load reads the changes after it from between the other player's.
    constexpr int Turns = PlayerStore::SnapshotInterval + 5;
    const auto idOf = [](int i) { return TransactionId("t" + std::to_string(i)); };
    const auto progress = [](int value) { return GameModel::UpdateBattleProgressCommand("g", 1, value); };
    std::vector<Transaction> first;
    std::vector<PlayerSnapshotVersioned> before;
    {
        GameService game(catalog, folder.Path(), false);
        const auto one = game.LogIn(PlayerId("one")).Player;
        const auto two = game.LogIn(PlayerId("two")).Player;
        for (int i = 0; i < Turns; ++i) {
            first.push_back(game.Execute(*one, idOf(i), progress(i + 1)));
            // The same id is a new transaction of another player.
            EXPECT_EQ(game.Execute(*two, idOf(i), progress(2 * (i + 1))).VersionAfterExecution.Value(), i + 2);
        }
        before = {game.GetPlayer(*one), game.GetPlayer(*two)};
    }
    GameService game(catalog, folder.Path(), false);
    PlayerState one(PlayerId("one"));
    PlayerState two(PlayerId("two"));
    for (const auto& [player, stored] : {std::pair{&one, before[0]}, std::pair{&two, before[1]}}) {
        const auto loaded = game.GetPlayer(*player);
        EXPECT_EQ(loaded.Version, stored.Version);
        // As the client receives them: a list of numbers that the game keeps as 32-bit ones reads back as 64-bit ones.
        EXPECT_EQ(Serializer::PlayerToBytes(*loaded.Snapshot), Serializer::PlayerToBytes(*stored.Snapshot));
    }
    EXPECT_EQ(game.Execute(one, idOf(Turns - 1), progress(0)), first.back());
    EXPECT_EQ(game.Execute(one, idOf(0), progress(0)), first.front());
}

/// The database's work for one honest player, after a restart and after a stranger's refused request, beside `others`
/// players who have each stored a few transactions.
struct HonestWork {
    std::int64_t Load;
    std::int64_t CommandAfterRefusal;
};

HonestWork HonestWorkBeside(int others) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    const auto progress = [](int value) { return GameModel::UpdateBattleProgressCommand("g", 1, value); };
    {
        GameService game(catalog, folder.Path(), false);
        game.Store().Transact([&] {
            for (int i = 0; i < others; ++i) {
                const auto player = game.LogIn(PlayerId("other" + std::to_string(i))).Player;
                for (int j = 1; j <= 5; ++j) {
                    game.Execute(*player, TransactionId::Generate(), progress(j));
                }
            }
            const auto honest = game.LogIn(PlayerId("honest")).Player;
            game.Execute(*honest, TransactionId("first"), progress(1));
        });
    }
    GameService game(catalog, folder.Path(), false);
    PlayerState honest(PlayerId("honest"));
    auto steps = game.Store().Steps();
    const auto spent = [&] { return game.Store().Steps() - std::exchange(steps, game.Store().Steps()); };
    EXPECT_EQ(game.GetPlayer(honest).Version.Value(), 2);
    const auto load = spent();

    const auto stranger = OpenClientSession(game);
    Gateway::Dto::Request request;
    request.mutable_get_player();
    Gateway::Dto::ServerToClient answer;
    Serializer::ParseInto(answer, stranger.Answer(Gateway::EncodeRequest(RequestId("sneak"), request, false)));
    EXPECT_EQ(answer.response_uncompressed().response().error().code(), Gateway::ErrorCodes::NotAuthenticated);
    (void)spent();
    EXPECT_EQ(game.Execute(honest, TransactionId("second"), progress(2)).VersionAfterExecution.Value(), 3);
    return {load, spent()};
}

TEST(PlayerStoreTest, APlayersWorkGrowsNeitherWithOtherPlayersHistoriesNorWithAStrangersRefusal) {
    const auto few = HonestWorkBeside(3);
    const auto many = HonestWorkBeside(300);
    // An index a level deeper costs a few steps; a scan of the others' rows would cost thousands.
    EXPECT_LE(many.Load, few.Load + 20);
    EXPECT_LE(many.CommandAfterRefusal, few.CommandAfterRefusal + 20);
}

TEST(PlayerStoreTest, ALoginWhoseTokensPlayerIsForgottenBetweenItsSortingAndItsAnswerBringsThatPlayerBack) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false, /*maxNewPlayers=*/1);
    const auto logIn = [](const FrameHandler& session, const std::string& token) {
        Gateway::Dto::Request request;
        auto& factors = *request.mutable_auth()->mutable_factors();
        if (!token.empty()) {
            factors.mutable_install_token()->set_value(token);
        }
        const auto payload = Gateway::EncodeRequest(RequestId("login"), request, false);
        (void)session.Sort(payload);
        Gateway::Dto::ServerToClient answer;
        Serializer::ParseInto(answer, session.Answer(payload));
        return answer.response_uncompressed().response().success().auth().authenticated();
    };
    const auto made = logIn(OpenClientSession(game), "");
    const auto& token = made.unused().install_token().value();
    const auto returning = OpenClientSession(game);
    Gateway::Dto::Request request;
    request.mutable_auth()->mutable_factors()->mutable_install_token()->set_value(token);
    const auto payload = Gateway::EncodeRequest(RequestId("login"), request, false);
    EXPECT_EQ(returning.Sort(payload).Player, made.id().value());

    // A newcomer meanwhile, for whom the player is forgotten, token and all.
    (void)logIn(OpenClientSession(game), "");
    ASSERT_FALSE(game.Store().FindPlayerByInstallToken(token));
    Gateway::Dto::ServerToClient answer;
    Serializer::ParseInto(answer, returning.Answer(payload));
    EXPECT_EQ(answer.response_uncompressed().response().success().auth().authenticated().id().value(),
              made.id().value());
    EXPECT_EQ(game.Store().FindPlayerByInstallToken(token), Some(PlayerId(made.id().value())));
}

TEST(PlayerStoreTest, ACommandRefusedBeforeItChangesAnythingLeavesThePlayerInMemoryAndOneThatFailsAfterHasItReadAgain) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const auto session = OpenClientSession(game);
    int asked = 0;
    const auto ask = [&](const Gateway::Dto::Request& request) {
        Gateway::Dto::ServerToClient answer;
        Serializer::ParseInto(
            answer, session.Answer(Gateway::EncodeRequest(RequestId("r" + std::to_string(++asked)), request, false)));
        return answer.response_uncompressed().response();
    };
    Gateway::Dto::Request login;
    login.mutable_auth();
    const PlayerId id(ask(login).success().auth().authenticated().id().value());
    const auto command = [&](std::string_view type, const std::string& json) {
        Gateway::Dto::Request request;
        auto& execute = *request.mutable_execute_command();
        execute.set_transactionid("t" + std::to_string(asked));
        execute.mutable_command()->mutable_custom()->set_type_full_name(std::string(type));
        execute.mutable_command()->mutable_custom()->set_json(json);
        return ask(request);
    };
    ASSERT_TRUE(
        command(GameModel::ChangeNameCommand::TypeName, GameModel::ChangeNameCommand("Kept").ToJson()).has_success());
    Gateway::Dto::Request get;
    get.mutable_get_player();
    // The player as the store gives it, and what asking for it reads of the store.
    const auto asked_for = [&] {
        const auto before = game.Store().Steps();
        const auto player = ask(get).success().get_player().SerializeAsString();
        return std::pair{player, game.Store().Steps() - before};
    };
    const auto [player, cached] = asked_for();

    // No such robot: refused before any event.
    ASSERT_TRUE(command(GameModel::UpgradeRobotCommand::TypeName, R"({"ItemId":999999})").has_error());
    const auto [again, steps] = asked_for();
    EXPECT_TRUE(again == player);
    EXPECT_EQ(steps, cached);

    // A change whose answer fails once it is made: it is undone, and so is what the player held in memory.
    const auto connected = game.LogIn(id).Player;
    const auto [loggedIn, _] = asked_for();
    EXPECT_THROW(game.Atomically(
                     [&] {
                         (void)game.Execute(*connected, TransactionId("lost"), GameModel::ChangeNameCommand("Lost"));
                         throw IOException("The answer did not fit.");
                     },
                     connected),
                 IOException);
    const auto [afterFailure, read] = asked_for();
    EXPECT_TRUE(afterFailure == loggedIn);
    EXPECT_GT(read, cached + 5);
    PlayerState fresh(id);
    EXPECT_EQ(GameModel::KvtProfile(ProfileUnion(game.GetPlayer(fresh).Snapshot->Profile)).Name(), "Kept");
}

TEST(PlayerStoreTest, WorkThatFailsAfterItsChangeKeepsNoneOfIt) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const auto player = game.LogIn(PlayerId("p")).Player;
    const auto answerLost = [&] {
        game.Atomically(
            [&] {
                game.Execute(*player, TransactionId("rename"), GameModel::ChangeNameCommand("Lost"));
                (void)game.FindGame(*player, GameModel::GameMode::Skirmish);
                throw IOException("The answer did not fit.");
            },
            player);
    };
    EXPECT_THROW(answerLost(), IOException);

    const auto stored = game.GetPlayer(*player);
    EXPECT_EQ(stored.Version.Value(), 1);
    EXPECT_NE(GameModel::KvtProfile(ProfileUnion(stored.Snapshot->Profile)).Name(), "Lost");
    EXPECT_EQ(game.Execute(*player, TransactionId("rename"), GameModel::ChangeNameCommand("Kept"))
                  .VersionAfterExecution.Value(),
              2);

    // A part that fails and is let go, and then the whole: each rollback forgets what it undid, of every player.
    const auto other = game.LogIn(PlayerId("q")).Player;
    const auto rename = [&](const PlayerHandle& who, const char* id) {
        return game.Execute(*who, TransactionId(id), GameModel::ChangeNameCommand(id)).VersionAfterExecution.Value();
    };
    EXPECT_THROW(game.Atomically(
                     [&] {
                         rename(other, "before-part");
                         EXPECT_THROW(game.Atomically(
                                          [&] {
                                              rename(player, "in-part");
                                              throw IOException("The part failed.");
                                          },
                                          player),
                                      IOException);
                         throw IOException("The answer did not fit.");
                     },
                     other),
                 IOException);
    EXPECT_EQ(rename(other, "later"), 2);
    EXPECT_EQ(rename(player, "later"), 3);
}

namespace {

/// A command as a client's request makes it: kept only if the player it leaves may still be loaded.
Transaction ExecuteChecked(GameService& game, const PlayerHandle& player, const std::string& tx, std::string_view type,
                           const std::string& json) {
    const auto command = GameModel::ReadCommand(type, json);
    std::optional<Transaction> done;
    game.Atomically(
        [&] {
            done = game.Execute(*player, TransactionId(tx), *command);
            if (!done->Events.empty()) {
                game.RequireLoadable(*player, *done);
            }
        },
        player);
    return *done;
}

std::int64_t RoomToKeptSize(GameService& game, PlayerState& player) {
    return static_cast<std::int64_t>(GameService::MaxKeptSize) -
           static_cast<std::int64_t>(Serializer::PlayerSize(*game.GetPlayer(player).Snapshot));
}

}  // namespace

TEST(PlayerStoreTest, AChangeRefusedAtTheKeptSizeIsTakenBackInTheHeldPlayerAsTheStoreHoldsIt) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    const PlayerId id("near the edge");
    PlayerSnapshot grown;
    {
        GameService game(catalog, folder.Path(), /*isDeveloper=*/true);
        const auto player = game.LogIn(id).Player;
        (void)game.Execute(*player, TransactionId("name"), GameModel::ChangeNameCommand("N"));
        grown = *game.GetPlayer(*player).Snapshot;
    }
    // Within a few bytes of the kept size, as logins that bring device tokens grow a player.
    {
        auto& tokens = grown.PushTokenStorage.Tokens;
        for (const std::size_t length : {200, 20}) {
            while (Serializer::PlayerSize(grown) < GameService::MaxKeptSize - 30 * length) {
                tokens.push_back({{PushTokenType::Firebase, std::to_string(tokens.size()) + std::string(length, 't')}});
            }
        }
        Database database(folder.Path() / "players.sqlite", "SELECT 1");
        database.Run("UPDATE snapshots SET data = ?", {Serializer::PlayerToBytes(grown)});
    }
    GameService game(catalog, folder.Path(), true);
    const auto player = game.LogIn(id).Player;
    const auto execute = [&](const std::string& tx, std::string_view type, const std::string& json) {
        return ExecuteChecked(game, player, tx, type, json);
    };
    const auto room = [&] { return RoomToKeptSize(game, *player); };
    const auto definition = [](std::size_t idLength) {
        return R"({"BattleDefinition":{"GameId":")" + std::string(idLength, 'g') + R"(","GameMode":1,"Opponents":[]}})";
    };
    const std::string_view Definition = GameModel::UpdateBattleDefinitionCommand::TypeName;
    const std::string_view Rename = GameModel::ChangeNameCommand::TypeName;
    // A definition that leaves fewer bytes to the kept size than a longest name adds.
    (void)execute("first definition", Definition, definition(1));
    const auto length = static_cast<std::size_t>(room() - 10);
    ASSERT_LT(length, 1'000U);
    (void)execute("filling definition", Definition, definition(length));
    ASSERT_GE(room(), 0);
    ASSERT_LT(room(), 30);

    // Each grows the player past the kept size after its change, and so is refused. A change of held items or of the
    // profile is taken back where it was made; one that adds items has the player read again.
    const struct {
        std::string Name;
        std::string_view Type;
        std::string Json;
        bool IsTakenBack;
    } refusals[] = {
        {"a longer definition", Definition, definition(length + 40), true},
        {"a longer name after it", Rename, R"({"NewName":")" + std::string(32, 'n') + R"("})", true},
        {"new modules", GameModel::CheatAddAllModulesCommand::TypeName, R"({"Amount":100})", false},
    };
    for (int n = 0; const auto& [name, type, json, isTakenBack] : refusals) {
        const auto* held = player->Player();
        const auto version = player->Version();
        EXPECT_THROW((void)execute("refused " + std::to_string(n++), type, json), Gateway::ServerException) << name;
        EXPECT_EQ(player->Player() == held, isTakenBack) << name;
        PlayerState fresh(id);
        const auto stored = game.GetPlayer(fresh);
        const auto kept = game.GetPlayer(*player);
        EXPECT_EQ(kept.Version, stored.Version) << name;
        EXPECT_EQ(Some(kept.Version), version) << name;
        EXPECT_TRUE(*kept.Snapshot == *stored.Snapshot) << name;
        EXPECT_EQ(*game.WritePlayer(*player).Bytes, AsText(Serializer::PlayerToBytes(*stored.Snapshot))) << name;
    }
    // What follows finds the player as the store holds it, and a repeat of what was answered before is answered alike.
    const auto answered = execute("short definition", Definition, definition(2));
    EXPECT_EQ(answered.VersionAfterExecution, game.Store().StoredVersion(id));
    EXPECT_EQ(answered.VersionAfterExecution.Value(), answered.VersionBeforeExecution.Value() + 1);
    const auto repeat = execute("short definition", Definition, definition(2));
    EXPECT_EQ(repeat, answered);
    PlayerState fresh(id);
    EXPECT_TRUE(*game.GetPlayer(*player).Snapshot == *game.GetPlayer(fresh).Snapshot);
}

TEST(PlayerStoreTest, ChangesOfItemsWalletAndProfileNearTheKeptSizeLeaveTheHeldPlayerAsTheStoreHoldsIt) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    const PlayerId id("near the edge");
    PlayerSnapshot grown;
    std::int64_t grownVersion = 0;
    {
        GameService game(catalog, folder.Path(), /*isDeveloper=*/true);
        const auto player = game.LogIn(id).Player;
        (void)game.Execute(*player, TransactionId("name"), GameModel::ChangeNameCommand("N"));
        // Robots that may be upgraded, the money for it, and modules to fit.
        (void)game.Execute(*player, TransactionId("level"), GameModel::CheatSetMaxLevelCommand());
        for (const auto* currency : {"gold", "silver"}) {
            (void)game.Execute(*player, TransactionId(currency),
                               GameModel::CheatAddCurrencyCommand(currency, 1'000'000));
        }
        (void)game.Execute(*player, TransactionId("modules"), GameModel::CheatAddAllModulesCommand(1));
        const auto stored = game.GetPlayer(*player);
        grown = *stored.Snapshot;
        grownVersion = stored.Version.Value();
    }
    // Beside each, an item that the player lacks.
    std::vector<int> robots{999'999}, modules{999'998};
    for (const auto& item : grown.Inventory.Items) {
        (item.BlueprintId.Value().starts_with("module_") ? modules : robots).push_back(item.Id.Value());
    }
    {
        auto& tokens = grown.PushTokenStorage.Tokens;
        for (const std::size_t length : {200, 20}) {
            while (Serializer::PlayerSize(grown) < GameService::MaxKeptSize - 30 * length) {
                tokens.push_back({{PushTokenType::Firebase, std::to_string(tokens.size()) + std::string(length, 't')}});
            }
        }
        Database database(folder.Path() / "players.sqlite", "SELECT 1");
        // As the last change left it, so that none is replayed over it.
        database.Run("UPDATE snapshots SET data = ?, version = ?", {Serializer::PlayerToBytes(grown), grownVersion});
    }
    GameService game(catalog, folder.Path(), true);
    const auto player = game.LogIn(id).Player;
    const auto execute = [&](const std::string& tx, std::string_view type, const std::string& json) {
        return ExecuteChecked(game, player, tx, type, json);
    };
    const auto room = [&] { return RoomToKeptSize(game, *player); };
    const auto definition = [](std::int64_t idLength) {
        return R"({"BattleDefinition":{"GameId":")" + std::string(std::max<std::int64_t>(idLength, 1), 'g') +
               R"(","GameMode":1,"Opponents":[]}})";
    };
    const auto isAsStored = [&](const std::string& step) {
        PlayerState fresh(id);
        const auto stored = game.GetPlayer(fresh);
        const auto kept = game.GetPlayer(*player);
        EXPECT_EQ(kept.Version, stored.Version) << step;
        EXPECT_TRUE(*kept.Snapshot == *stored.Snapshot) << step;
        EXPECT_EQ(*game.WritePlayer(*player).Bytes, AsText(Serializer::PlayerToBytes(*stored.Snapshot))) << step;
        return !::testing::Test::HasFailure();
    };
    std::int64_t definitionLength = 1;
    (void)execute("first definition", GameModel::UpdateBattleDefinitionCommand::TypeName, definition(1));

    enum Kind { Fill, Definition, Rename, Upgrade, Install, Removal, Kinds };
    std::mt19937 random(20261230);
    const auto draw = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const auto any = [&](const std::vector<int>& items) {
        return items[static_cast<std::size_t>(draw(0, static_cast<int>(items.size()) - 1))];
    };
    // Of each kind: refused at the kept size and taken back, refused so and read again, refused by its handler,
    // answered.
    std::array<std::array<int, 4>, Kinds> outcomes{};
    for (int step = 0; step < 200; ++step) {
        const auto kind = static_cast<Kind>(draw(0, Kinds - 1));
        std::int64_t length = 0;
        std::string_view type;
        std::string json;
        switch (kind) {
            case Fill:
                // Leaves a few bytes to the kept size, fewer than most changes add.
                length = definitionLength + room() - draw(0, 6);
                type = GameModel::UpdateBattleDefinitionCommand::TypeName;
                json = definition(length);
                break;
            case Definition:
                length = definitionLength + draw(-40, 40);
                type = GameModel::UpdateBattleDefinitionCommand::TypeName;
                json = definition(length);
                break;
            case Rename:
                type = GameModel::ChangeNameCommand::TypeName;
                json = R"({"NewName":")" + std::string(static_cast<std::size_t>(draw(1, 40)), char('a' + step % 26)) +
                       R"("})";
                break;
            case Upgrade:
                type = GameModel::UpgradeRobotCommand::TypeName;
                json = R"({"ItemId":)" + std::to_string(any(robots)) + "}";
                break;
            case Install:
            case Removal:
                type = GameModel::InstallModuleCommand::TypeName;
                json = R"({"RobotItemId":)" + std::to_string(any(robots)) + R"(,"ModuleItemId":)" +
                       std::to_string(kind == Install ? any(modules) : -1) + R"(,"SlotIndex":)" +
                       std::to_string(draw(0, 1)) + "}";
                break;
            case Kinds: break;
        }
        const auto name = "step " + std::to_string(step) + ": " + json.substr(0, 80);
        const auto* held = player->Player();
        const auto version = player->Version();
        std::optional<Transaction> answered;
        try {
            answered = execute(name, type, json);
        } catch (const Gateway::ServerException& refused) {
            ASSERT_THAT(refused.what(), ::testing::HasSubstr("too large")) << name;
            ++outcomes[kind][player->Player() == held ? 0 : 1];
            EXPECT_EQ(player->Version(), version) << name;
        } catch (const std::exception&) {
            ++outcomes[kind][2];
        }
        ASSERT_TRUE(isAsStored(name));
        if (answered) {
            ++outcomes[kind][3];
            if (kind == Fill || kind == Definition) {
                definitionLength = std::max<std::int64_t>(length, 1);
            }
            EXPECT_EQ(execute(name, type, json), *answered) << name;
            ASSERT_TRUE(isAsStored(name + ", repeated"));
        }
    }
    // The draws reached each outcome that the rule is about: an upgrade changes a robot and the wallet together.
    for (const auto kind : {Definition, Rename, Upgrade, Removal}) {
        EXPECT_GT(outcomes[kind][0], 0) << kind;
    }
    for (const auto kind : {Rename, Upgrade, Install, Removal}) {
        EXPECT_GT(outcomes[kind][2], 0) << kind;
    }
    for (int kind = 0; kind < Kinds; ++kind) {
        EXPECT_GT(outcomes[kind][3], 0) << kind;
    }
}

TEST(PlayerStoreTest, SaveOverANewerPlayerIsRefusedAndCanBeRepeated) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const auto player = game.LogIn(PlayerId("p")).Player;
    PlayerState stale(PlayerId("p"));
    ASSERT_EQ(game.GetPlayer(stale).Version.Value(), 1);
    game.Execute(*player, TransactionId("first"), GameModel::ChangeNameCommand("A"));

    const auto rename = [&] { return game.Execute(stale, TransactionId("second"), GameModel::ChangeNameCommand("B")); };
    EXPECT_THROW(rename(), OptimisticLockException);
    EXPECT_EQ(rename().VersionAfterExecution.Value(), 3);
}

TEST(PlayerStoreTest, EveryTransactionIsFoundAgainAsThePlayerGrowsAndAfterTheStoreReopens) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // Past the room that the store first gives a player's keys, twice.
    constexpr int Commands = 300;
    const auto idOf = [](int i) { return TransactionId("t" + std::to_string(i)); };
    const auto repeatAll = [&](GameService& game, PlayerState& player, const std::vector<Transaction>& done) {
        const auto version = game.GetPlayer(player).Version;
        for (int i = 0; i < Commands; ++i) {
            EXPECT_EQ(game.Execute(player, idOf(i), GameModel::UpdateBattleProgressCommand("g", 1, 0)), done[i]) << i;
        }
        EXPECT_EQ(game.GetPlayer(player).Version, version);
    };
    std::vector<Transaction> done;
    {
        GameService game(catalog, folder.Path(), false);
        const auto player = game.LogIn(PlayerId("p")).Player;
        for (int i = 0; i < Commands; ++i) {
            done.push_back(game.Execute(*player, idOf(i), GameModel::UpdateBattleProgressCommand("g", 1, i + 1)));
        }
        repeatAll(game, *player, done);
    }
    GameService game(catalog, folder.Path(), false);
    repeatAll(game, *game.LogIn(PlayerId("p")).Player, done);
}

}  // namespace
}  // namespace Korvath::Server
