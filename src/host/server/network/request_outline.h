#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bytes.h"

namespace google::protobuf {
class Descriptor;
}

// What a request's bytes tell before a message is built of them, so that a request not worth reading costs no more
// than its bytes take to walk.
namespace Korvath::Server {

/// The request that a frame carries, still packed if it came so. The fields read as the runtime would read them: of
/// repeated ones the last, and of a message sent in parts all parts together.
struct PackedRequest {
    /// The serialized envelope, or its compressed block.
    std::string Envelope;
    bool IsCompressed = false;
    int UncompressedSize = 0;
    /// The id outside the block, which wins over the one inside.
    std::string RequestId;
    /// False where the frame's fields, and those of its block, passed the bound: the rest is what came before it.
    bool IsWithin = true;
};

/// Null when the payload is no encoding of a frame's message, or carries no request. Reads no further than the first
/// of its fields past `maxFields`, counting those of the block and of groups.
[[nodiscard]] std::optional<PackedRequest> ReadPackedRequest(ByteView payload, int maxFields);

/// An envelope's id and the kind of its request, read without reading the request.
struct RequestOutline {
    std::string RequestId;
    bool HasRequest = false;
    /// The field number of the request's case, 0 for none.
    int Kind = 0;
    /// The bytes that the request's case was sent in, its parts together.
    std::size_t KindSize = 0;
    /// Where a walk ended at an id longer than it reads: the id is then none.
    bool IsIdTooLong = false;
};

/// Null when the bytes are no encoding of an envelope.
[[nodiscard]] std::optional<RequestOutline> ReadOutline(ByteView envelope);

/// What `ReadOutline` tells of the fields that come before the first past `maxFields`, counted as `HasFieldsWithin`
/// counts them, so that it costs no more than the fields that it allows; `isWithin` tells whether there was none past
/// it. Below the outline's two levels, what is no encoding ends the walk as the bound does. Null when the fields that
/// it read are no encoding of an envelope.
[[nodiscard]] std::optional<RequestOutline> ReadOutlineWithin(ByteView envelope, int maxFields, bool& isWithin);

/// What can be told of an envelope of which only `first`, its first bytes, is at hand, reading no more than
/// `maxFields` of its fields and its request's: its id, if whole there, and the kind of its request, with the size that
/// the request's case says it has. Reading ends where a field is cut short, or at what is no encoding.
[[nodiscard]] RequestOutline ReadOutlineOfFirst(ByteView first, int maxFields);

/// Whether building a message of `type` from `bytes` makes no more than `maxFields` fields, counting those of nested
/// messages, unknown fields, and each number of a packed list. The walk stops where the count passes the bound, so it
/// costs no more than the fields that it allows. False also for bytes that are no encoding. `leavesOut`, if given,
/// tells whether the bytes hold a field that the server does not read, as far as the walk went.
[[nodiscard]] bool HasFieldsWithin(const google::protobuf::Descriptor& type, ByteView bytes, int maxFields,
                                   bool* leavesOut = nullptr);

/// The bytes of a message of `type` without the fields that the server does not read, at any depth: those that the
/// message does not know, those sent in a form that the runtime would keep aside unread, and the participants of a
/// game's result. Building the message from them gives what the server reads of the message built from `bytes`,
/// without keeping the rest. Only for bytes that `HasFieldsWithin` found to be an encoding.
[[nodiscard]] std::string FieldsReadOf(const google::protobuf::Descriptor& type, ByteView bytes);

/// What one walk over an envelope's keys tells before a message is built of it: what `ReadOutline` and
/// `HasFieldsWithin` tell, and what leaving out what the server does not read needs, where each of those walks the keys
/// on its own. It ends at the first field past the bound, at any level, so that a request costs no more to tell than
/// what it may hold: the outline is then what came before, as `ReadOutlineWithin` tells it.
class EnvelopeWalk {
public:
    /// Null where `ReadOutlineWithin` gives null. The bytes must stay where they are for `FieldsRead`. An id longer
    /// than `maxIdSize` ends the walk as the bound does, unread, and the outline tells so.
    [[nodiscard]] static std::optional<EnvelopeWalk> Of(ByteView envelope, int maxFields,
                                                        std::size_t maxIdSize = SIZE_MAX);

    /// The walk of an envelope of which only the first `readable` bytes are at hand yet, the rest never read: where it
    /// would need more, or would end within the bound while bytes are not at hand, it ends as if past the bound, and
    /// `IsCut` tells that only the whole can say. Otherwise it is the walk of the whole, since it meets the same bytes,
    /// sizes and bound in the same order until it ends: null where that is null, and past the bound where that is.
    [[nodiscard]] static std::optional<EnvelopeWalk> OfFirst(ByteView envelope, std::size_t readable, int maxFields,
                                                             std::size_t maxIdSize = SIZE_MAX);

    [[nodiscard]] const RequestOutline& Outline() const { return _outline; }
    [[nodiscard]] bool IsCut() const { return _isCut; }
    /// Of a walk that is cut, how many of the envelope's first bytes it needs at hand to go on at least.
    [[nodiscard]] std::size_t Needed() const { return _needed; }
    /// What `HasFieldsWithin` tells of a request's envelope under the same bound.
    [[nodiscard]] bool IsWithin() const { return _isWithin; }
    /// Of bytes within the bound, what `HasFieldsWithin` tells in `leavesOut`.
    [[nodiscard]] bool LeavesOut() const { return _leavesOut; }
    /// Of bytes within the bound, the bytes without what the server does not read: those that `FieldsReadOf` gives,
    /// byte for byte. Fields, and nested messages that leave nothing out and were sent in as few bytes as they need,
    /// are copied as they were sent.
    [[nodiscard]] std::string FieldsRead() const;

private:
    /// Of what the server reads, in order: bytes to copy as they were sent, or the key and the size of a nested
    /// message whose pieces follow.
    struct Piece {
        /// Null for a nested message's key.
        const char* Bytes = nullptr;
        std::size_t Size = 0;
        int Number = 0;
    };

    EnvelopeWalk() = default;

    std::string_view _bytes;
    RequestOutline _outline;
    bool _isWithin = true;
    bool _isCut = false;
    std::size_t _needed = 0;
    bool _leavesOut = false;
    std::size_t _size = 0;
    /// Kept only where something is left out.
    std::vector<Piece> _pieces;

    class Walker;
};

}  // namespace Korvath::Server
