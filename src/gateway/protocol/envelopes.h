#pragma once

#include "gateway/gateway_client.h"
#include "proto/gateway/base.pb.h"

// What lies between a frame's payload and a request or a response. Users link `gateway_proto`.
namespace Korvath::Gateway {

/// The most that a peer can make us allocate for one compressed block.
inline constexpr int MaxUncompressedSize = 64 * 1024 * 1024;

/// Throws for a size that is negative, over `MaxUncompressedSize` or not the block's.
[[nodiscard]] Bytes DecompressBlock(ByteView block, int uncompressedSize);

[[nodiscard]] Dto::Compressed Compress(const google::protobuf::MessageLite& envelope);
/// The outer request id, if there is one, replaces the inner.
void Decompress(const Dto::Compressed& compressed, Dto::RequestEnvelope& envelope);
void Decompress(const Dto::Compressed& compressed, Dto::ResponseEnvelope& envelope);

/// The payload of the frame that carries a request.
[[nodiscard]] Bytes EncodeRequest(const Backend::RequestId& requestId, const Dto::Request& request, bool compress);

struct DecodedResponse {
    Backend::RequestId RequestId;
    ResponsePtr Response;
};

/// Throws for anything but a response. No error shows the payload, which may hold a credential.
[[nodiscard]] DecodedResponse DecodeResponse(ByteView payload);

/// Names the case of a union for the log, without its content: "GetPlayer", or "None".
template <typename TMessage>
[[nodiscard]] std::string CaseName(int number) {
    const auto* field = TMessage::descriptor()->FindFieldByNumber(number);
    auto name = field ? field->camelcase_name() : "none";
    name[0] += 'A' - 'a';
    return name;
}

}  // namespace Korvath::Gateway
