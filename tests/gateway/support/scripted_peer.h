#pragma once

#include <deque>

#include "gateway/protocol/envelopes.h"

namespace Korvath::Testing {

/// A server on a free loopback port that says only what the test tells it to. It moves only in `Pump`.
class ScriptedPeer {
public:
    ScriptedPeer();
    ~ScriptedPeer();

    [[nodiscard]] int Port() const;
    [[nodiscard]] bool HasClient() const;
    /// Accepts, reads and writes as far as that goes without waiting.
    void Pump();

    void Write(ByteView bytes);
    void WriteFrame(ByteView payload);
    void Answer(const std::string& requestId, const Gateway::Dto::Response& response, bool compress = false);
    void HangUp();
    void StopListening();

    /// Every byte that has arrived.
    Bytes Received;
    std::deque<Gateway::Dto::RequestEnvelope> Requests;

private:
    struct Sockets;
    std::unique_ptr<Sockets> _sockets;
};

}  // namespace Korvath::Testing
