/*
 * Drives the gateway client over a real local socket against a scripted peer, with a clock that
 * the tests move by hand. Nothing happens in the client until it is serviced, so tests pump both
 * ends or advance the clock and service once. They cover how frames are cut and joined, how
 * answers find their callers by request id, when silence or delay ends a request or the
 * connection, and that losing the connection fails the requests still waiting.
 */
#include <thread>

#include "gateway/protocol/frames.h"
#include "gateway/support/gateway_link.h"
#include "platform/thread_pool.h"
#include "support/waiting.h"

namespace Korvath::Gateway {
namespace {

using namespace Backend;
using namespace Testing;
using testing::HasSubstr;
using testing::Not;

Bytes Hex(std::string_view text) {
    return TryFromHex(text).value();
}

Dto::Response ErrorWith(int code) {
    return ResponseOf("error {code:" + std::to_string(code) + "}");
}

class Link : public GatewayLink {
protected:
    using GatewayLink::GatewayLink;

    // The test chooses the id, so it can address answers to it. The default of 30 seconds is
    // longer than any test here moves the clock, so such a request never times out by accident.
    Future<ResponsePtr> Ask(const std::string& id, double timeoutSeconds = 30) {
        Dto::Request request;
        request.mutable_get_player();
        return Client.HandleF(RequestId(id), request, TimeSpan::FromSeconds(timeoutSeconds));
    }

    /// Proves that the client has read all that the peer wrote before.
    void RoundTrip() {
        // Bytes on one connection arrive in order, so once this answer is in, everything written
        // earlier has been read. The peer must have no older request waiting, because the next one
        // is taken for this one.
        const auto answer = Ask("sync");
        Peer.Answer(NextRequest().request_id(), ErrorWith(0));
        Await(answer);
    }

    void AwaitDisconnect() {
        // Waits for both ends. A test that connects again must not find the peer still holding the
        // old socket.
        PumpUntil([&] { return Client.State() == GatewayConnectionState::Disconnected && !Peer.HasClient(); });
    }

    // Moves the clock and then services the client once, because time limits are noticed only
    // while servicing. Tests that need a second pass ask for it with another call.
    void Pass(double seconds) {
        Clock.Advance(TimeSpan::FromSeconds(seconds));
        Client.Service();
    }
};

TEST(Frames, ComeTogetherFromPiecesOfAnySize) {
    // Holds a two-byte frame, a keep-alive (length -1), an empty frame and a one-byte frame, 19
    // bytes in all.
    const auto stream = Hex("00000002abcdffffffff0000000000000001ee");
    // Tries pieces from a single byte up to the whole stream, so that headers and bodies are split
    // at different places. The last piece may be shorter: size 4 gives four pieces of 4 and one of
    // 3.
    for (std::size_t size = 1; size <= stream.size(); ++size) {
        FrameReader reader;
        std::deque<Bytes> payloads;
        int frames = 0;
        for (std::size_t at = 0; at < stream.size(); at += size) {
            frames += reader.Feed(ByteView(stream).subspan(at, std::min(size, stream.size() - at)), payloads);
        }
        // The keep-alive counts as a frame but brings no payload, hence four frames and three
        // payloads. The empty frame does give an empty payload.
        EXPECT_EQ(frames, 4);
        EXPECT_EQ(payloads, (std::deque{Hex("abcd"), Bytes(), Hex("ee")}));
        EXPECT_FALSE(reader.IsMidFrame());
    }
}

TEST(GatewayTcpConnectionFactory, RefusesABlankHostAndAnEmptyTimeout) {
    EXPECT_THROW(GatewayTcpConnectionFactory(" ", 1, TimeSpan{1}), ArgumentException);
    EXPECT_THROW(GatewayTcpConnectionFactory("host", 1, TimeSpan{}), ArgumentException);
}

TEST(GatewayTcpConnection, ServerKeepAliveCountsAsHeardAndQueuesNothing) {
    ManualClock clock;
    ScriptedPeer peer;
    const auto connection =
        GatewayTcpConnectionFactory("127.0.0.1", peer.Port(), TimeSpan::FromSeconds(1), nullptr, clock)
            .CreateConnection(LogManager::Create("test"));
    clock.Advance(TimeSpan::FromSeconds(3));
    // The clock stands still unless moved, so the time is exactly 3 seconds here and exactly zero
    // once the keep-alive has been read.
    EXPECT_EQ(connection->TimeFromLastReceivedMessage(), TimeSpan::FromSeconds(3));

    peer.Write(KeepAlive::Packet);
    ASSERT_TRUE(Eventually([&] { return connection->TimeFromLastReceivedMessage() == TimeSpan{}; },
                           [&] {
                               peer.Pump();
                               connection->Service();
                           }))
        << "last heard " << connection->TimeFromLastReceivedMessage().TotalSeconds() << " s ago";
    EXPECT_FALSE(connection->DequeueNextMessage());
    EXPECT_EQ(connection->ConnectionState(), GatewayConnectionState::Connected);

    connection->Disconnect("done", nullptr);
    // Bytes sent after Disconnect are dropped; had they been queued, the peer would receive them.
    connection->Send(Hex("ab"));
    connection->Service();
    EXPECT_EQ(connection->ConnectionState(), GatewayConnectionState::Disconnected);
    ASSERT_TRUE(Eventually([&] { return !peer.HasClient(); }, [&] { peer.Pump(); }))
        << "the peer still holds the client's socket, having received " << peer.Received.size() << " bytes";
    // Three silent seconds went by and still nothing arrived, so the connection does not send
    // keep-alives by itself.
    EXPECT_TRUE(peer.Received.empty());
}

TEST_F(Link, RequestsMadeWhileConnectingGoOutInOrderAndBothCallersConnect) {
    // The refused request does not hold on to its id: "a" is used again below.
    EXPECT_EQ(Failure(Ask("a")), "Can't handle request on disconnected client: Connect not initiated");

    const auto first = Client.Connect();
    const auto second = Client.Connect();
    EXPECT_EQ(Client.State(), GatewayConnectionState::Connecting);
    const auto pending = {Ask("a"), Ask("b")};
    // A duplicate id throws from the call itself, not through the future, while the first "a" is
    // still waiting for the connection.
    EXPECT_THROW(static_cast<void>(Ask("a")), ArgumentException);
    Await(first);
    Await(second);
    PumpUntil([&] { return Peer.Requests.size() == pending.size(); });

    // Two frames, each with a four-byte length of 9 before its payload, "a" ahead of "b". The
    // refused requests left no bytes.
    EXPECT_EQ(ToHex(Peer.Received), "000000090a070a016112021a00000000090a070a016212021a00");
    // Connecting again while connected succeeds and only logs a warning.
    Await(Client.Connect());
    EXPECT_THAT(LogText(), HasSubstr("Warn: Client already connected."));
    EXPECT_THAT(LogText(), HasSubstr("(old=GatewayClientStateConnecting;new=GatewayClientStateConnected)"));
}

TEST_F(Link, RefusedConnectFailsWhatWaitedForIt) {
    Peer.StopListening();
    const auto connect = Client.Connect();
    const auto request = Ask("a");

    EXPECT_EQ(Failure(connect), "Client was disconnected.");
    EXPECT_EQ(Failure(request), "Client was disconnected.");
    // A request made after the failure is told why there is no connection, unlike those that were
    // already waiting.
    EXPECT_EQ(Failure(Ask("b")), "Can't handle request on disconnected client: Failed to connect");
    // The refusal goes with the connect's failure, for its caller to tell.
    std::exception_ptr failure;
    try {
        Await(connect);
    } catch (...) {
        failure = std::current_exception();
    }
    EXPECT_THAT(Describe(failure), testing::StartsWith("OrvaneException: Client was disconnected. ---> "));
}

TEST_F(Link, ReorderedAndCompressedAnswersReachTheirCallers) {
    Connect();
    const auto a = Ask("a"), b = Ask("b"), c = Ask("c");

    Dto::ResponseEnvelope misaddressed;
    // The compressed envelope says "a" inside while the message around it says "c". The outer id
    // decides, so c gets code 3 and a still gets its own code 1.
    misaddressed.set_request_id("a");
    *misaddressed.mutable_response() = ErrorWith(3);
    Dto::ServerToClient message;
    *message.mutable_response_compressed() = Compress(misaddressed);
    message.mutable_response_compressed()->set_request_id("c");
    Peer.WriteFrame(AsBytes(message.SerializeAsString()));
    // Nobody asked under this id, and the answer must not disturb the others. The "B" on the next
    // line still reaches "b", as the case of an id does not matter.
    Peer.Answer("stranger", ErrorWith(9));
    Peer.Answer("B", ErrorWith(2), true);
    Peer.Answer("a", ErrorWith(1));

    EXPECT_EQ(Await(a)->error().code(), 1);
    EXPECT_EQ(Await(b)->error().code(), 2);
    EXPECT_EQ(Await(c)->error().code(), 3);
    EXPECT_THAT(LogText(), HasSubstr("- Request: GetPlayer\n- Response [size=11]: Error 1"));
}

TEST_F(Link, AnswerThatTricklesInOverManyPassesArrivesWhole) {
    Connect();
    const auto pending = Ask("a");
    Dto::ServerToClient message;
    message.mutable_response_uncompressed()->set_request_id("a");
    *message.mutable_response_uncompressed()->mutable_response() = ErrorWith(7);
    Bytes frame;
    AppendFrame(frame, AsBytes(message.SerializeAsString()));

    for (const auto byte : frame) {
        // Checked before each byte is written, so the last check comes while the frame is still
        // one byte short.
        EXPECT_FALSE(pending.Completed());
        Peer.Write({&byte, 1});
        Peer.Pump();
        Client.Service();
    }
    EXPECT_EQ(Await(pending)->error().code(), 7);
}

TEST_F(Link, GarbageIsDroppedUnseenAndTheNextAnswerArrives) {
    // Every frame here is whole and only its content is bad, so the connection can go on. 67108865
    // is one byte more than 64 MiB.
    const std::pair<Bytes, std::string> frames[] = {
        {ToBytes("\x0A\x7Fsecret"), "Error on parse gateway response (message_size=8)"},
        {{}, "Unsupported message (payloadCase=None)"},
        {Hex("1a00"), "Unsupported message (payloadCase=NotificationUncompressed)"},
        {Hex("12050881808020"), "Unsupported uncompressed size (size=67108865)"},
        {Hex("120b08ffffffffffffffffff01"), "Unsupported uncompressed size (size=-1)"},
        {Hex("120508041201ff"), "LZ4 block is corrupted"},
        {Hex("0a00"), "Argument can't be null or empty string."},
    };
    Connect();
    for (const auto& [payload, error] : frames) {
        Peer.WriteFrame(payload);
        // Succeeds only if the connection outlived the bad frame, and makes sure that the error is
        // in the log before it is searched.
        RoundTrip();
        EXPECT_THAT(LogText(), HasSubstr("Error on handle gateway response.: " + error));
    }
    // The log tells the size of an unreadable message, 8 bytes for the first one, but not its
    // content.
    EXPECT_THAT(LogText(), Not(HasSubstr("secret")));
}

TEST_F(Link, TheLargestFrameIsReadAndALargerOneDisconnects) {
    Connect();
    // Two million zero bytes make a legal frame but no valid message, so it is logged with its
    // size and dropped.
    Peer.WriteFrame(Bytes(2'000'000));
    RoundTrip();
    EXPECT_THAT(LogText(), HasSubstr("(message_size=2000000)"));

    // The first header is one byte over the limit. The second is -2, because -1 is the keep-alive
    // and no error.
    for (const auto& [header, error] : {std::pair{"001e8481", "very big size of message = 2000001"},
                                        std::pair{"fffffffe", "negative size of message = -2"}}) {
        const auto pending = Ask("a");
        // Only the header is sent: the size is refused before any of the body arrives.
        Peer.Write(Hex(header));
        EXPECT_EQ(Failure(pending), "Client was disconnected.");
        EXPECT_THAT(LogText(), HasSubstr(std::string("An error occured in Update loop.: Received ") + error));
        AwaitDisconnect();
        // Gives the next header a fresh connection, since the reader cannot find the start of a
        // frame again after a bad length.
        Connect();
    }
    EXPECT_THAT(LogText(), HasSubstr("Watcher: Error in updated loop."));
}

TEST_F(Link, RequestLargerThanTheSocketBuffersLeavesOverSeveralPasses) {
    Connect();
    Dto::Request request;
    // Four such requests make about 7.6 MB, more than the sockets take at once, so the client must
    // keep the rest and go on from there in later passes, without mixing up the order.
    request.mutable_save_game_result()->set_statistics_json(std::string(1'900'000, 'x'));
    for (const auto* id : {"a", "b", "c", "d"}) {
        static_cast<void>(Client.HandleF(RequestId(id), request, SocketTimeout));
    }
    for (const auto* id : {"a", "b", "c", "d"}) {
        const auto received = NextRequest();
        EXPECT_EQ(received.request_id(), id);
        EXPECT_EQ(received.request().save_game_result().statistics_json().size(), 1'900'000u);
    }
}

TEST_F(Link, PeerThatHangsUpMidFrameFailsAtOnceButItsLastAnswerCounts) {
    Connect();
    const auto answered = Ask("a"), unanswered = Ask("b");
    // The peer reads both requests before hanging up. Closing a socket with unread bytes resets
    // the connection, which could destroy the answer on its way.
    PumpUntil([&] { return Peer.Requests.size() == 2; });
    Peer.Answer("a", ErrorWith(1));
    // Announces nine bytes and brings one, so the connection ends in the middle of a frame.
    Peer.Write(Hex("00000009ab"));
    Peer.Pump();
    Peer.HangUp();

    EXPECT_EQ(Await(answered)->error().code(), 1);
    // The clock has not moved, so this failure comes from the hang-up and not from a time limit.
    EXPECT_EQ(Failure(unanswered), "Client was disconnected.");
    EXPECT_THAT(LogText(), HasSubstr("Watcher: Error in updated loop."));
    EXPECT_EQ(Failure(Ask("c")), "Can't handle request on disconnected client: Connection lost");
}

TEST_F(Link, FrameThatStallsEndsTheConnection) {
    Connect();
    const auto answer = Ask("a");
    Peer.Answer("a", ErrorWith(1));
    Peer.Write(Hex("00000009ab"));
    Await(answer);

    // Exactly two seconds are still allowed. The hundredth that follows goes past the limit.
    Pass(2);
    EXPECT_THAT(LogText(), Not(HasSubstr("Reading timeout")));
    Pass(0.01);
    EXPECT_THAT(LogText(), HasSubstr("Reading timeout"));
    AwaitDisconnect();
}

TEST_F(Link, KeepAliveFollowsASecondOfSilence) {
    Connect();
    Pass(0.9);
    // The traffic starts the second of silence anew. Otherwise the client would send a keep-alive
    // in the next pass and another in the last one, two instead of one.
    RoundTrip();
    Peer.Received.clear();
    Pass(0.9);
    Pass(0.1);
    Pass(0.9);
    RoundTrip();

    // After the round trip 0.9 s is too short, 1.0 s brings the keep-alive, and the next 0.9 s is
    // too short again. What follows is the "sync" request.
    EXPECT_EQ(ToHex(Peer.Received), "ffffffff0000000c0a0a0a0473796e6312021a00");
}

TEST_F(Link, SilentServerIsDroppedAfterFiveSeconds) {
    Connect();
    Pass(4.9);
    // Hearing from the server restarts the five seconds: 9.8 s have passed after the next step,
    // but only 4.9 s of them in silence.
    RoundTrip();
    Pass(4.9);
    EXPECT_THAT(LogText(), Not(HasSubstr("Health check expired")));

    Pass(0.1);
    EXPECT_THAT(LogText(), HasSubstr("Watcher: Health check expired"));
    EXPECT_EQ(Client.State(), GatewayConnectionState::Connected);
    // The expired check is logged in one pass, and the state changes in the next, so a pass
    // without any time is enough.
    Pass(0);
    EXPECT_EQ(Client.State(), GatewayConnectionState::Disconnected);
}

TEST_F(Link, RequestTimesOutOnItsOwnAndItsCallbackMayAskAgain) {
    Connect();
    const auto unsent = Ask("unsent", 0);
    const auto retried = Promise<ResponsePtr>();
    Ask("a", 3).OnComplete(Execute::OnLastThread, [&](const auto&) {
        // Asks with the same id from within the callback, which works only if the timed-out
        // request gave up its id before its callbacks ran.
        Ask("a").OnComplete(Execute::OnLastThread, [&](const auto& outcome) { retried.Complete(outcome); });
    });
    // "unsent" was asked first but has no time at all, so it expires before it is sent and the
    // peer sees "a" first.
    EXPECT_EQ(NextRequest().request_id(), "a");
    EXPECT_EQ(Failure<TimeoutException>(unsent), "Request timeout (request_id=unsent)");

    Pass(2.9);
    EXPECT_THAT(LogText(), Not(HasSubstr("Request timeout (request_id=a)")));
    // Completes three seconds, which is already enough for the timeout. The next request to arrive
    // is the one made by the callback.
    Pass(0.1);
    Peer.Answer(NextRequest().request_id(), ErrorWith(1));
    EXPECT_EQ(Await(retried.Future())->error().code(), 1);
}

TEST_F(Link, ShutdownFailsEveryRequestInFlightFromAnyThread) {
    constexpr int Callers = 4, RequestsEach = 50;
    Connect();
    std::atomic<int> failed = 0;
    {
        // Services the client on its own thread while the callers make requests. Being declared
        // before them, it is stopped and joined after them, so it serves until the last request is
        // made.
        const std::jthread loop([&](const std::stop_token& stop) {
            while (!stop.stop_requested()) {
                Client.Service();
                std::this_thread::yield();
            }
        });
        std::vector<std::jthread> callers;
        for (int i = 0; i < Callers; ++i) {
            callers.emplace_back([&] {
                for (int n = 0; n < RequestsEach; ++n) {
                    Api.GetPlayerF().OnComplete(Execute::OnLastThread,
                                                [&](const auto& outcome) { failed += outcome.IsFail(); });
                }
            });
        }
        // Makes sure that some requests are really in flight. The peer answers none of them, so
        // each can end only by failing.
        ASSERT_TRUE(Eventually([&] { return Peer.Requests.size() >= RequestsEach; }, [&] { Peer.Pump(); }))
            << Peer.Requests.size() << " requests arrived";
    }
    Client.Dispose();
    // Lets callbacks that are still queued in the pool finish before the count is read.
    ThreadPool::Shared().Drain();

    // All 200 must fail, whether they had reached the peer or were still waiting to be sent.
    EXPECT_EQ(failed, Callers * RequestsEach);
    EXPECT_EQ(Failure(Client.Connect()), "Client was disconnected.");
    AwaitDisconnect();
}

TEST_F(Link, ShutdownWhileConnectingFailsTheAttempt) {
    const auto connect = Client.Connect();
    Client.Dispose();
    EXPECT_EQ(Failure(connect), "Client was disconnected.");
}

struct CompressingLink : Link {
    CompressingLink() : Link(true) {}
};

TEST_F(CompressingLink, SendsItsEnvelopeAsOneBlock) {
    Connect();
    const auto pending = Ask("a");
    EXPECT_TRUE(NextRequest().request().has_get_player());
    // The envelope is sent compressed even where that saves nothing: the payload is 14 bytes,
    // against 9 for the same request sent plain.
    EXPECT_EQ(ToHex(Peer.Received), "0000000e120c08071208700a016112021a00");
}

}  // namespace
}  // namespace Korvath::Gateway
