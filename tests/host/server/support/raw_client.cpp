/*
 * Talks to a server on this machine over a blocking socket, so that a test decides which bytes go
 * out and when. Sending narrows down to `Send`: a request becomes a message, a message becomes a
 * frame, and a frame goes out as bytes. Reading builds up from `Read`, which `ReadPastKeepAlives`
 * calls in fours to find the header that `ReadAnswer` needs. A failed connection throws, while
 * later errors in sending and reading are dropped, and a failed read shows only as fewer bytes.
 */
#include "host/server/support/raw_client.h"

#include <asio/read.hpp>
#include <asio/write.hpp>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "backend/common/ensure.h"
#include "backend/serialization/messages.h"
#include "gateway/protocol/frames.h"

namespace Korvath::Testing {

RawClient::RawClient(int port, const Bytes& bytes, int receiveBufferSize) {
    _socket.open(asio::ip::tcp::v4());
    if (receiveBufferSize > 0) {
        // Before the connection, so that the window offered to the server is as small.
        _socket.set_option(asio::socket_base::receive_buffer_size(receiveBufferSize));
    }
    _socket.connect({asio::ip::address_v4::loopback(), static_cast<asio::ip::port_type>(port)});
    Send(bytes);
}

void RawClient::Send(const Bytes& bytes) {
    asio::error_code ignored;
    asio::write(_socket, asio::buffer(bytes), ignored);
}

void RawClient::SendRequest(const std::string& requestId, const Gateway::Dto::Request& request) {
    Gateway::Dto::ClientToServer message;
    message.mutable_request_uncompressed()->set_request_id(requestId);
    *message.mutable_request_uncompressed()->mutable_request() = request;
    SendMessage(message);
}

void RawClient::SendMessage(const Gateway::Dto::ClientToServer& message) {
    Bytes frame;
    Gateway::AppendFrame(frame, Backend::Serializer::Write(message));
    Send(frame);
}

void RawClient::StopSending() {
    asio::error_code ignored;
    _socket.shutdown(asio::socket_base::shutdown_send, ignored);
}

void RawClient::HangUp(bool reset) {
    asio::error_code ignored;
    if (reset) {
        // Lingering for zero seconds makes the close discard unsent data and send a reset in place
        // of the usual orderly end.
        _socket.set_option(asio::socket_base::linger(true, 0), ignored);
    }
    _socket.close(ignored);
}

Bytes RawClient::Read(std::size_t size) {
    Bytes bytes(size);
    asio::error_code error;
    // Blocks until `size` bytes have come or the connection ends or fails, then cuts the buffer to
    // what came: 3 bytes out of 4 give a size of 3.
    bytes.resize(asio::read(_socket, asio::buffer(bytes), error));
    return bytes;
}

Bytes RawClient::ReadPastKeepAlives() {
    auto bytes = Read(4);
    // After 30 skipped keep-alives the 31st read is returned whatever it holds, and `ReadAnswer`
    // throws if that is a keep-alive too.
    for (int skipped = 0; Gateway::KeepAlive::Is(bytes) && skipped < 30; ++skipped) {
        bytes = Read(4);
    }
    return bytes;
}

std::optional<Gateway::Dto::ResponseEnvelope> RawClient::ReadAnswer() {
    const auto header = ReadPastKeepAlives();
    if (header.size() < 4) {
        return std::nullopt;
    }
    // A server that neither answers nor hangs up is no server that hung up.
    Backend::Ensure::That(!Gateway::KeepAlive::Is(header), "Nothing but keep-alives came, and the connection stayed.");
    // The length is big-endian: a header of 0, 0, 1, 2 gives 1 << 8 | 2 = 258 bytes.
    const auto payload = Read(header[0] << 24 | header[1] << 16 | header[2] << 8 | header[3]);
    Gateway::Dto::ServerToClient message;
    Backend::Serializer::ParseInto(message, payload);
    Gateway::Dto::ResponseEnvelope envelope;
    message.has_response_compressed() ? Gateway::Decompress(message.response_compressed(), envelope)
                                      : void(envelope = message.response_uncompressed());
    return envelope;
}

std::size_t RawClient::Arrived() const {
    asio::error_code ignored;
    return _socket.available(ignored);
}

int RawClient::ReceivedSegmentSize() {
    tcp_info info{};
    socklen_t size = sizeof(info);
    return ::getsockopt(_socket.native_handle(), IPPROTO_TCP, TCP_INFO, &info, &size) == 0
               ? static_cast<int>(info.tcpi_rcv_mss)
               : -1;
}

}  // namespace Korvath::Testing
