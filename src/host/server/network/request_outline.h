#pragma once

#include <optional>
#include <string>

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
};

/// Null when the payload is no encoding of a frame's message, or carries no request.
[[nodiscard]] std::optional<PackedRequest> ReadPackedRequest(ByteView payload);

/// An envelope's id and the kind of its request, read without reading the request.
struct RequestOutline {
    std::string RequestId;
    bool HasRequest = false;
    /// The field number of the request's case, 0 for none.
    int Kind = 0;
};

/// Null when the bytes are no encoding of an envelope.
[[nodiscard]] std::optional<RequestOutline> ReadOutline(ByteView envelope);

/// Whether building a message of `type` from `bytes` makes no more than `maxFields` fields, counting those of nested
/// messages, unknown fields, and each number of a packed list. The walk stops where the count passes the bound, so it
/// costs no more than the fields that it allows. False also for bytes that are no encoding.
[[nodiscard]] bool HasFieldsWithin(const google::protobuf::Descriptor& type, ByteView bytes, int maxFields);

}  // namespace Korvath::Server
