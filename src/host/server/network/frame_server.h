#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "gateway/protocol/frames.h"
#include "platform/bytes.h"

namespace Korvath::Server {

/// Answers the frames of one connection, payload for payload, on the worker. What `Answer` throws closes that
/// connection.
struct FrameHandler {
    std::function<Bytes(ByteView)> Answer;
    /// Until it says yes, the peer has not logged in: it must do so within the login time-out, may send only frames
    /// within the strangers' bound, and is the first to be put out at the connection cap. Asked after each answer.
    std::function<bool()> IsTrusted = [] { return true; };
};

/// Every bound that the connections are held to. What breaks one closes only the connection that broke it.
struct ConnectionLimits {
    /// Connections open at once, lowered to what the process's descriptors allow. At the cap a new connection still
    /// gets in by putting out the oldest that has not logged in, one whose request is not with the worker first; where
    /// every connection has logged in, the new one is closed.
    int MaxConnections = 4096;
    /// The longest payload of a frame from a peer that has logged in.
    int MaxFrameSize = Gateway::MaxFrameSize;
    /// The longest payload of a frame from a peer that has not: a login is far smaller.
    int MaxStrangerFrameSize = 64 * 1024;
    /// From the first byte of a frame to its last.
    std::chrono::milliseconds FrameTimeout{10'000};
    /// From the connection to the answer that trusts it. An answer that the worker is making then is let finish.
    std::chrono::milliseconds LoginTimeout{10'000};
    /// Without a byte read from the peer, not even a keep-alive, or a byte of its answer taken by it; the time that
    /// its request spends with the worker does not count.
    std::chrono::milliseconds IdleTimeout{30'000};
    /// What the answers that the system has not yet taken may hold together. Past it, the connection holding one that
    /// has gone longest without its peer taking a byte is closed; the answer is kept all the same, and its request sent
    /// again gets it.
    std::size_t MaxHeldAnswerBytes = 64 * 1024 * 1024;
};

/// Carries frames over loopback TCP. One thread serves the sockets and sends a keep-alive to each connection that has
/// had nothing written to it for a second; one worker answers the requests of all connections, one at a time, in the
/// order they arrived. A connection holds one frame being read or with the worker, and one answer being written: its
/// next frame is read only once its last answer has been taken by the system.
class FrameServer {
public:
    /// `newHandler` is called for each connection, on the sockets' thread. A taken port throws `IOException`.
    FrameServer(int port, std::function<FrameHandler()> newHandler, const ConnectionLimits& limits = {});
    /// Lets the running handler finish and sends its answer, begins no other, and closes every connection.
    ~FrameServer();

    [[nodiscard]] int Port() const;

private:
    class Listener;

    std::unique_ptr<Listener> _listener;
};

}  // namespace Korvath::Server
