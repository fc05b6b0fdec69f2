#pragma once

#include <functional>
#include <memory>

#include "platform/bytes.h"

namespace Korvath::Server {

/// Answers the frames of one connection, payload for payload. What it throws closes that connection.
using FrameHandler = std::function<Bytes(ByteView)>;

/// Carries frames over loopback TCP. One thread serves the sockets and sends a keep-alive every second, while another
/// runs the handlers of all connections, one after another.
class FrameServer {
public:
    /// `newHandler` is called for each connection, on the sockets' thread. A taken port throws `IOException`.
    FrameServer(int port, std::function<FrameHandler()> newHandler);
    /// Lets the running handler finish, and closes every connection.
    ~FrameServer();

    [[nodiscard]] int Port() const;

private:
    class Listener;

    std::unique_ptr<Listener> _listener;
};

}  // namespace Korvath::Server
