#pragma once

#include <array>
#include <deque>

#include "platform/bytes.h"

// The bytes on the connection, the same in both directions: a big-endian length of four bytes, then one message.
namespace Korvath::Gateway {

/// The longest payload that a reader accepts.
inline constexpr int MaxFrameSize = 2'000'000;
inline constexpr std::size_t FrameHeaderSize = 4;

namespace KeepAlive {

/// Stands in the place of a length, and has no payload.
inline constexpr std::array<std::uint8_t, FrameHeaderSize> Packet{0xFF, 0xFF, 0xFF, 0xFF};

[[nodiscard]] bool Is(ByteView bytes);

}  // namespace KeepAlive

/// Adds the frame of a payload to the stream. The keep-alive packet is a frame as it is.
void AppendFrame(Bytes& stream, ByteView payload);
/// Adds what goes before the payload in its frame: its length, or nothing for the keep-alive packet.
void AppendFrameHead(Bytes& stream, ByteView payload);

/// Puts frames together from a stream that arrives in pieces of any size.
class FrameReader {
public:
    /// Holds little more memory than the bytes of the frame that have arrived.
    FrameReader() = default;
    explicit FrameReader(int maxPayloadSize) : _maxPayloadSize(maxPayloadSize) {}

    /// Adds the payloads that these bytes complete, and gives the number of frames, keep-alives included.
    /// A length that is negative or over the limit throws `ProtocolException`; the stream is then lost.
    int Feed(ByteView bytes, std::deque<Bytes>& payloads);

    /// Applies from the next frame header on.
    void SetMaxPayloadSize(int size) { _maxPayloadSize = size; }

    [[nodiscard]] bool IsMidFrame() const { return !_pending.empty() || _payloadSize.has_value(); }
    /// The memory held for the frame that is being read.
    [[nodiscard]] std::size_t HeldSize() const { return _pending.capacity(); }

private:
    /// The header, until `_payloadSize` is known, and then the payload.
    Bytes _pending;
    std::optional<std::size_t> _payloadSize;
    int _maxPayloadSize = MaxFrameSize;
};

}  // namespace Korvath::Gateway
