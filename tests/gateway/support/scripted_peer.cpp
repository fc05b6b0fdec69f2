/*
 * Plays the server's end of a connection with sockets that never block. Write, WriteFrame and
 * Answer only add to a buffer, and Pump does the sending, receiving and decoding. Requests pile up
 * in arrival order until a test takes them. One client is served at a time, and after a hang-up
 * the next Pump can accept another.
 */
#include "gateway/support/scripted_peer.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>

#include "backend/serialization/messages.h"
#include "gateway/protocol/frames.h"

namespace Korvath::Testing {

using namespace Gateway;
using asio::ip::tcp;

struct ScriptedPeer::Sockets {
    asio::io_context Context;
    // Port 0 lets the system pick a free port, which Port() then reports.
    tcp::acceptor Acceptor{Context, {asio::ip::address_v4::loopback(), 0}};
    tcp::socket Client{Context};
    FrameReader Reader;
    Bytes ToSend;
};

ScriptedPeer::ScriptedPeer() : _sockets(std::make_unique<Sockets>()) {
    _sockets->Acceptor.non_blocking(true);
}

// Defined here because the unique_ptr can delete Sockets only where that type is complete.
ScriptedPeer::~ScriptedPeer() = default;

int ScriptedPeer::Port() const {
    return _sockets->Acceptor.local_endpoint().port();
}

bool ScriptedPeer::HasClient() const {
    return _sockets->Client.is_open();
}

void ScriptedPeer::Pump() {
    // The names bind by position, so they must follow the order of the members in Sockets.
    auto& [context, acceptor, client, reader, toSend] = *_sockets;
    asio::error_code error;
    if (!HasClient()) {
        acceptor.accept(client, error);
        if (error) {
            return;
        }
        client.non_blocking(true);
        client.set_option(tcp::no_delay(true));
    }
    // A partial write leaves the rest for the next Pump, and a failed one reports zero bytes, so
    // nothing is erased.
    toSend.erase(toSend.begin(), toSend.begin() + client.write_some(asio::buffer(toSend), error));

    Bytes chunk(64 * 1024);
    chunk.resize(client.read_some(asio::buffer(chunk), error));
    Received.insert(Received.end(), chunk.begin(), chunk.end());
    std::deque<Bytes> payloads;
    // The reader outlives the call, so a frame may arrive over several Pumps, and one chunk may
    // complete several frames.
    reader.Feed(chunk, payloads);
    for (const auto& payload : payloads) {
        Dto::ClientToServer message;
        Backend::Serializer::ParseInto(message, payload);
        auto& envelope = Requests.emplace_back(message.request_uncompressed());
        if (message.has_request_compressed()) {
            Decompress(message.request_compressed(), envelope);
        }
    }
    // would_block only means that nothing has arrived yet. Other errors, such as the client
    // closing, end the connection after the frames already read are stored.
    if (error && error != asio::error::would_block) {
        HangUp();
    }
}

void ScriptedPeer::Write(ByteView bytes) {
    _sockets->ToSend.insert(_sockets->ToSend.end(), bytes.begin(), bytes.end());
}

void ScriptedPeer::WriteFrame(ByteView payload) {
    AppendFrame(_sockets->ToSend, payload);
}

void ScriptedPeer::Answer(const std::string& requestId, const Dto::Response& response, bool compress) {
    Dto::ResponseEnvelope envelope;
    envelope.set_request_id(requestId);
    *envelope.mutable_response() = response;
    Dto::ServerToClient message;
    if (compress) {
        *message.mutable_response_compressed() = Compress(envelope);
    } else {
        *message.mutable_response_uncompressed() = envelope;
    }
    WriteFrame(Backend::Serializer::Write(message));
}

// Half a frame or unsent bytes must not leak into the next connection. Received and Requests are
// kept for the test.
void ScriptedPeer::HangUp() {
    _sockets->Client.close();
    _sockets->Reader = {};
    _sockets->ToSend.clear();
}

void ScriptedPeer::StopListening() {
    // Bound and not listening, the port refuses a connect, and the system gives it to no server that asks for a free
    // one.
    const auto address = _sockets->Acceptor.local_endpoint();
    _sockets->Acceptor.close();
    _sockets->Acceptor.open(address.protocol());
    _sockets->Acceptor.set_option(tcp::acceptor::reuse_address(true));
    _sockets->Acceptor.bind(address);
    // The reopened socket starts out blocking again, and without this Pump could wait in accept.
    _sockets->Acceptor.non_blocking(true);
}

}  // namespace Korvath::Testing
