#include "gateway/protocol/frames.h"

#include <algorithm>
#include <utility>

#include "gateway/errors.h"

namespace Korvath::Gateway {

bool KeepAlive::Is(ByteView bytes) {
    return std::ranges::equal(bytes, Packet);
}

void AppendFrame(Bytes& stream, ByteView payload) {
    AppendFrameHead(stream, payload);
    stream.insert(stream.end(), payload.begin(), payload.end());
}

void AppendFrameHead(Bytes& stream, ByteView payload) {
    if (!KeepAlive::Is(payload)) {
        for (const int shift : {24, 16, 8, 0}) {
            stream.push_back(static_cast<std::uint8_t>(payload.size() >> shift));
        }
    }
}

/// What a header may make us reserve before its payload arrives.
constexpr std::size_t ReserveAhead = 64 * 1024;

static std::size_t PayloadSizeOf(ByteView header, int maxPayloadSize) {
    const std::int32_t size = header[0] << 24 | header[1] << 16 | header[2] << 8 | header[3];
    if (size > maxPayloadSize) {
        throw ProtocolException("Received very big size of message = " + std::to_string(size));
    }
    if (size < 0) {
        throw ProtocolException("Received negative size of message = " + std::to_string(size));
    }
    return size;
}

int FrameReader::Feed(ByteView bytes, std::deque<Bytes>& payloads) {
    int frames = 0;
    while (true) {
        const auto wanted = _payloadSize.value_or(FrameHeaderSize);
        const auto piece = bytes.first(std::min(bytes.size(), wanted - _pending.size()));
        _pending.insert(_pending.end(), piece.begin(), piece.end());
        bytes = bytes.subspan(piece.size());
        if (_pending.size() < wanted) {
            return frames;
        }
        if (_payloadSize) {
            payloads.push_back(std::move(_pending));
            _payloadSize.reset();
            ++frames;
        } else if (KeepAlive::Is(_pending)) {
            ++frames;
        } else {
            _payloadSize = PayloadSizeOf(_pending, _maxPayloadSize);
            // A header alone reserves little: a peer that stops sending holds only what it sent.
            _pending.reserve(std::min<std::size_t>(*_payloadSize, ReserveAhead));
        }
        _pending.clear();
    }
}

}  // namespace Korvath::Gateway
