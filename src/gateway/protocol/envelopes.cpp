#include "gateway/protocol/envelopes.h"

#include <fmt/core.h>

#include "backend/common/codec.h"
#include "backend/serialization/messages.h"

namespace Korvath::Gateway {

using namespace Backend;

Bytes DecompressBlock(ByteView block, int uncompressedSize) {
    if (uncompressedSize < 0 || uncompressedSize > MaxUncompressedSize) {
        throw ProtocolException(fmt::format("Unsupported uncompressed size (size={})", uncompressedSize));
    }
    return Codec::Decode(block, uncompressedSize);
}

Dto::Compressed Compress(const google::protobuf::MessageLite& envelope) {
    const auto plain = Serializer::Write(envelope);
    Dto::Compressed compressed;
    compressed.set_bytes(std::string(AsText(Codec::Encode(plain))));
    compressed.set_uncompressed_size(static_cast<int>(plain.size()));
    return compressed;
}

template <typename TEnvelope>
static void DecompressInto(const Dto::Compressed& compressed, TEnvelope& envelope) {
    Serializer::ParseInto(envelope, DecompressBlock(AsBytes(compressed.bytes()), compressed.uncompressed_size()));
    if (!compressed.request_id().empty()) {
        envelope.set_request_id(compressed.request_id());
    }
}

void Decompress(const Dto::Compressed& compressed, Dto::RequestEnvelope& envelope) {
    DecompressInto(compressed, envelope);
}

void Decompress(const Dto::Compressed& compressed, Dto::ResponseEnvelope& envelope) {
    DecompressInto(compressed, envelope);
}

Bytes EncodeRequest(const RequestId& requestId, const Dto::Request& request, bool compress) {
    Dto::ClientToServer message;
    auto& envelope = *message.mutable_request_uncompressed();
    envelope.set_request_id(Serializer::WireText(requestId.Value()));
    *envelope.mutable_request() = request;
    if (compress) {
        auto compressed = Compress(envelope);
        *message.mutable_request_compressed() = std::move(compressed);
    }
    return Serializer::Write(message);
}

DecodedResponse DecodeResponse(ByteView payload) {
    Dto::ServerToClient message;
    try {
        Serializer::ParseInto(message, payload);
    } catch (const FormatException&) {
        throw OrvaneException(fmt::format("Error on parse gateway response (message_size={})", payload.size()),
                              std::current_exception());
    }

    Dto::ResponseEnvelope envelope;
    if (message.has_response_uncompressed()) {
        envelope = std::move(*message.mutable_response_uncompressed());
    } else if (message.has_response_compressed()) {
        Decompress(message.response_compressed(), envelope);
    } else {
        throw ProtocolException(
            fmt::format("Unsupported message (payloadCase={})", CaseName<Dto::ServerToClient>(message.payload_case())));
    }
    return {RequestId(envelope.request_id()), std::make_shared<Dto::Response>(std::move(*envelope.mutable_response()))};
}

}  // namespace Korvath::Gateway
