#pragma once

#include <optional>

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "gateway/protocol/envelopes.h"

namespace Korvath::Testing {

/// A client that sends any bytes, and reads what comes back as it is.
class RawClient {
public:
    /// A receive buffer asked of the system, if given, holds that much of what the server sends before it is read.
    explicit RawClient(int port, const Bytes& bytes = {}, int receiveBufferSize = 0);

    void Send(const Bytes& bytes);
    /// Frames a request with this id, as the game would.
    void SendRequest(const std::string& requestId, const Gateway::Dto::Request& request);
    void SendMessage(const Gateway::Dto::ClientToServer& message);
    /// Says that nothing more will be sent, and still reads.
    void StopSending();
    /// Closes the connection, or resets it, as a client that has gone does.
    void HangUp(bool reset = false);

    /// Empty once the server has hung up.
    Bytes Read(std::size_t size);
    /// The next bytes that are no keep-alive, in fours. Gives up on a server that sends nothing else.
    Bytes ReadPastKeepAlives();
    /// The next answer, or nothing once the server has hung up. Throws when only keep-alives come.
    std::optional<Gateway::Dto::ResponseEnvelope> ReadAnswer();
    /// The bytes that have arrived and wait to be read.
    [[nodiscard]] std::size_t Arrived() const;
    /// The largest segment that the system has seen the server send, by its own estimate.
    [[nodiscard]] int ReceivedSegmentSize();

private:
    asio::io_context _context;
    asio::ip::tcp::socket _socket{_context};
};

}  // namespace Korvath::Testing
