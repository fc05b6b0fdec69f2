#include "host/server/network/request_outline.h"

#include <climits>
#include <string_view>

#include "proto/gateway/base.pb.h"

namespace Korvath::Server {

namespace Dto = Proto::Gateway;
using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;

namespace {

/// As deep as the runtime reads nested messages.
constexpr int MaxDepth = 100;

enum WireType { Varint = 0, Fixed64 = 1, Delimited = 2, StartGroup = 3, EndGroup = 4, Fixed32 = 5 };

struct Field {
    int Number = 0;
    int Wire = Varint;
    std::uint64_t Value = 0;
    /// Of a delimited field.
    std::string_view Content;
};

bool ReadVarint(std::string_view& input, std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 64 && !input.empty(); shift += 7) {
        const auto byte = static_cast<std::uint8_t>(input.front());
        input.remove_prefix(1);
        value |= std::uint64_t{byte & 0x7Fu} << shift;
        if (byte < 0x80) {
            return true;
        }
    }
    return false;
}

/// Reads a field's key and, but for a group's, its value. False at what is no encoding.
bool ReadField(std::string_view& input, Field& field) {
    std::uint64_t tag = 0;
    if (!ReadVarint(input, tag) || (tag >> 3) == 0 || (tag >> 3) > FieldDescriptor::kMaxNumber) {
        return false;
    }
    field = {.Number = static_cast<int>(tag >> 3), .Wire = static_cast<int>(tag & 7)};
    switch (field.Wire) {
        case Varint: return ReadVarint(input, field.Value);
        case Fixed64:
        case Fixed32: {
            const std::size_t width = field.Wire == Fixed64 ? 8 : 4;
            if (input.size() < width) {
                return false;
            }
            input.remove_prefix(width);
            return true;
        }
        case Delimited:
            if (!ReadVarint(input, field.Value) || field.Value > input.size()) {
                return false;
            }
            field.Content = input.substr(0, field.Value);
            input.remove_prefix(field.Value);
            return true;
        case StartGroup:
        case EndGroup: return true;
        default: return false;
    }
}

std::size_t PackedWidth(const FieldDescriptor& field) {
    switch (field.type()) {
        case FieldDescriptor::TYPE_FIXED32:
        case FieldDescriptor::TYPE_SFIXED32:
        case FieldDescriptor::TYPE_FLOAT: return 4;
        case FieldDescriptor::TYPE_FIXED64:
        case FieldDescriptor::TYPE_SFIXED64:
        case FieldDescriptor::TYPE_DOUBLE: return 8;
        default: return 1;
    }
}

/// Walks the fields of a message of `type` (of an unknown one when null, or of a group ending in `endGroup`), taking
/// one from `left` for each.
bool Walk(const Descriptor* type, std::string_view& input, std::int64_t& left, int depth, int endGroup = 0) {
    if (depth > MaxDepth) {
        return false;
    }
    while (!input.empty()) {
        Field field;
        if (!ReadField(input, field)) {
            return false;
        }
        if (field.Wire == EndGroup) {
            return field.Number == endGroup;
        }
        if (--left < 0) {
            return false;
        }
        if (field.Wire == StartGroup) {
            if (!Walk(nullptr, input, left, depth + 1, field.Number)) {
                return false;
            }
            continue;
        }
        const auto* known = type && field.Wire == Delimited ? type->FindFieldByNumber(field.Number) : nullptr;
        if (known && known->type() == FieldDescriptor::TYPE_MESSAGE) {
            if (!Walk(known->message_type(), field.Content, left, depth + 1)) {
                return false;
            }
        } else if (known && known->is_packable()) {
            left -= static_cast<std::int64_t>(field.Content.size() / PackedWidth(*known));
            if (left < 0) {
                return false;
            }
        }
    }
    return endGroup == 0;
}

/// Calls `use` with each field of one message but groups, which it passes over. False at what is no encoding.
template <typename Use>
bool ForEachField(std::string_view input, Use use) {
    while (!input.empty()) {
        Field field;
        if (!ReadField(input, field) || field.Wire == EndGroup) {
            return false;
        }
        std::int64_t any = INT64_MAX;
        if (field.Wire == StartGroup ? !Walk(nullptr, input, any, 1, field.Number) : !use(field)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::optional<PackedRequest> ReadPackedRequest(ByteView payload) {
    using Message = Dto::ClientToServer;
    PackedRequest packed;
    int payloadCase = 0;
    const auto read = ForEachField(AsText(payload), [&](const Field& field) {
        if (field.Wire != Delimited || (field.Number != Message::kRequestUncompressedFieldNumber &&
                                        field.Number != Message::kRequestCompressedFieldNumber)) {
            return true;
        }
        if (std::exchange(payloadCase, field.Number) != field.Number) {
            packed = {.IsCompressed = field.Number == Message::kRequestCompressedFieldNumber};
        }
        if (!packed.IsCompressed) {
            packed.Envelope.append(field.Content);
            return true;
        }
        using Compressed = Dto::Compressed;
        return ForEachField(field.Content, [&](const Field& part) {
            if (part.Number == Compressed::kUncompressedSizeFieldNumber && part.Wire == Varint) {
                packed.UncompressedSize = static_cast<std::int32_t>(part.Value);
            } else if (part.Number == Compressed::kBytesFieldNumber && part.Wire == Delimited) {
                packed.Envelope.assign(part.Content);
            } else if (part.Number == Compressed::kRequestIdFieldNumber && part.Wire == Delimited) {
                packed.RequestId.assign(part.Content);
            }
            return true;
        });
    });
    return read && payloadCase != 0 ? std::optional(std::move(packed)) : std::nullopt;
}

std::optional<RequestOutline> ReadOutline(ByteView envelope) {
    using Envelope = Dto::RequestEnvelope;
    const auto& request = *Dto::Request::descriptor();
    RequestOutline outline;
    const auto read = ForEachField(AsText(envelope), [&](const Field& field) {
        if (field.Wire != Delimited) {
            return true;
        }
        if (field.Number == Envelope::kRequestIdFieldNumber) {
            outline.RequestId.assign(field.Content);
        } else if (field.Number == Envelope::kRequestFieldNumber) {
            outline.HasRequest = true;
            return ForEachField(field.Content, [&](const Field& member) {
                const auto* kind = request.FindFieldByNumber(member.Number);
                if (member.Wire == Delimited && kind && kind->containing_oneof()) {
                    outline.Kind = member.Number;
                }
                return true;
            });
        }
        return true;
    });
    return read ? std::optional(std::move(outline)) : std::nullopt;
}

bool HasFieldsWithin(const Descriptor& type, ByteView bytes, int maxFields) {
    auto input = AsText(bytes);
    std::int64_t left = maxFields;
    return Walk(&type, input, left, 0);
}

}  // namespace Korvath::Server
