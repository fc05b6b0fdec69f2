#include "host/server/network/request_outline.h"

#include <climits>
#include <string_view>
#include <unordered_map>
#include <vector>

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

int WireOf(const FieldDescriptor& field) {
    switch (field.type()) {
        case FieldDescriptor::TYPE_MESSAGE:
        case FieldDescriptor::TYPE_STRING:
        case FieldDescriptor::TYPE_BYTES: return Delimited;
        case FieldDescriptor::TYPE_GROUP: return StartGroup;
        default: return PackedWidth(field) == 4 ? Fixed32 : PackedWidth(field) == 8 ? Fixed64 : Varint;
    }
}

/// The fields of a message by number, so that telling each field of a request costs an index rather than a look-up by
/// hash. Made once for every message that a request may hold; of any other, the message's own look-up.
class FieldsByNumber {
public:
    static const FieldsByNumber* Of(const Descriptor* type) {
        if (!type) {
            return nullptr;
        }
        static const auto tables = [] {
            std::unordered_map<const Descriptor*, FieldsByNumber> made;
            Add(made, *Dto::RequestEnvelope::descriptor());
            return made;
        }();
        if (const auto found = tables.find(type); found != tables.end()) {
            return &found->second;
        }
        thread_local std::unordered_map<const Descriptor*, FieldsByNumber> others;
        return &others.try_emplace(type, FieldsByNumber(*type, false)).first->second;
    }

    [[nodiscard]] const FieldDescriptor* Find(int number) const {
        if (!_isIndexed) {
            return _type->FindFieldByNumber(number);
        }
        return number < static_cast<int>(_byNumber.size()) ? _byNumber[number] : nullptr;
    }

private:
    FieldsByNumber(const Descriptor& type, bool isIndexed) : _type(&type), _isIndexed(isIndexed) {
        for (int i = 0; isIndexed && i < type.field_count(); ++i) {
            const auto* field = type.field(i);
            if (field->number() >= static_cast<int>(_byNumber.size())) {
                _byNumber.resize(field->number() + 1);
            }
            _byNumber[field->number()] = field;
        }
    }

    static void Add(std::unordered_map<const Descriptor*, FieldsByNumber>& made, const Descriptor& type) {
        if (made.contains(&type)) {
            return;
        }
        // Field numbers are small in every message that a request may hold.
        made.emplace(&type, FieldsByNumber(type, true));
        for (int i = 0; i < type.field_count(); ++i) {
            if (const auto* nested = type.field(i)->message_type()) {
                Add(made, *nested);
            }
        }
    }

    const Descriptor* _type;
    bool _isIndexed;
    std::vector<const FieldDescriptor*> _byNumber;
};

/// The field of `fields`' message that the runtime would read `field` into, rather than keep it aside unread.
const FieldDescriptor* KnownAs(const FieldsByNumber* fields, const Field& field) {
    const auto* known = fields ? fields->Find(field.Number) : nullptr;
    if (!known || known->type() == FieldDescriptor::TYPE_GROUP) {
        return nullptr;
    }
    return field.Wire == WireOf(*known) || (known->is_packable() && field.Wire == Delimited) ? known : nullptr;
}

/// The participants that a client uploads with a game's result are never read: only the stored player counts.
bool IsRead(const FieldDescriptor& known) {
    return known.containing_type() != Dto::SaveGameResultRequest::descriptor() ||
           known.number() != Dto::SaveGameResultRequest::kParticipantsFieldNumber;
}

/// Walks the fields of a message of `type` (of an unknown one when null, or of a group ending in `endGroup`), taking
/// one from `left` for each, and tells in `leavesOut` whether reading it would keep a field that the server does not
/// read.
bool Walk(const Descriptor* type, std::string_view& input, std::int64_t& left, int depth, bool& leavesOut,
          int endGroup = 0) {
    if (depth > MaxDepth) {
        return false;
    }
    const auto* fields = FieldsByNumber::Of(type);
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
        const auto* known = KnownAs(fields, field);
        leavesOut = leavesOut || (type && !(known && IsRead(*known)));
        if (field.Wire == StartGroup) {
            if (!Walk(nullptr, input, left, depth + 1, leavesOut, field.Number)) {
                return false;
            }
            continue;
        }
        if (known && known->type() == FieldDescriptor::TYPE_MESSAGE) {
            if (!Walk(known->message_type(), field.Content, left, depth + 1, leavesOut)) {
                return false;
            }
        } else if (known && known->is_packable() && field.Wire == Delimited) {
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
        bool leavesOut = false;
        if (field.Wire == StartGroup ? !Walk(nullptr, input, any, 1, leavesOut, field.Number) : !use(field)) {
            return false;
        }
    }
    return true;
}

std::size_t VarintSize(std::uint64_t value) {
    std::size_t size = 1;
    for (; value >= 0x80; value >>= 7) {
        ++size;
    }
    return size;
}

void AppendVarint(std::string& output, std::uint64_t value) {
    for (; value >= 0x80; value >>= 7) {
        output.push_back(static_cast<char>((value & 0x7F) | 0x80));
    }
    output.push_back(static_cast<char>(value));
}

/// Copies what the server reads of bytes that `Walk` has found to be an encoding: first the size of each nested
/// message as it will be, in the order met, then the bytes, so that each byte is copied once however deep it lies.
class ReadFields {
public:
    std::string Of(const Descriptor& type, std::string_view input) {
        std::string output;
        output.reserve(Measure(type, input));
        Write(type, input, output);
        return output;
    }

private:
    /// Calls `kept` with each field that the server reads and the bytes that it took as sent, and skips the others.
    template <typename Kept>
    static void ForEachRead(const Descriptor& type, std::string_view input, Kept kept) {
        const auto* fields = FieldsByNumber::Of(&type);
        while (!input.empty()) {
            const auto start = input;
            Field field;
            (void)ReadField(input, field);
            if (field.Wire == StartGroup) {
                std::int64_t any = INT64_MAX;
                bool leavesOut = false;
                (void)Walk(nullptr, input, any, 1, leavesOut, field.Number);
            } else if (const auto* known = KnownAs(fields, field); known && IsRead(*known)) {
                kept(*known, field, start.substr(0, start.size() - input.size()));
            }
        }
    }

    static bool IsMessage(const FieldDescriptor& known) { return known.type() == FieldDescriptor::TYPE_MESSAGE; }

    std::size_t Measure(const Descriptor& type, std::string_view input) {
        std::size_t size = 0;
        ForEachRead(type, input, [&](const FieldDescriptor& known, const Field& field, std::string_view sent) {
            if (!IsMessage(known)) {
                size += sent.size();
                return;
            }
            const auto slot = _sizes.size();
            _sizes.push_back(0);
            const auto inner = Measure(*known.message_type(), field.Content);
            _sizes[slot] = inner;
            size += VarintSize(std::uint64_t(field.Number) << 3) + VarintSize(inner) + inner;
        });
        return size;
    }

    void Write(const Descriptor& type, std::string_view input, std::string& output) {
        ForEachRead(type, input, [&](const FieldDescriptor& known, const Field& field, std::string_view sent) {
            if (!IsMessage(known)) {
                output.append(sent);
                return;
            }
            AppendVarint(output, (std::uint64_t(field.Number) << 3) | Delimited);
            AppendVarint(output, _sizes[_next++]);
            Write(*known.message_type(), field.Content, output);
        });
    }

    std::vector<std::size_t> _sizes;
    std::size_t _next = 0;
};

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
    const auto& request = *FieldsByNumber::Of(Dto::Request::descriptor());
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
                const auto* kind = request.Find(member.Number);
                if (member.Wire == Delimited && kind && kind->containing_oneof()) {
                    // Another case in between clears the one before.
                    outline.KindSize =
                        (std::exchange(outline.Kind, member.Number) == member.Number ? outline.KindSize : 0) +
                        member.Content.size();
                }
                return true;
            });
        }
        return true;
    });
    return read ? std::optional(std::move(outline)) : std::nullopt;
}

bool HasFieldsWithin(const Descriptor& type, ByteView bytes, int maxFields, bool* leavesOut) {
    auto input = AsText(bytes);
    std::int64_t left = maxFields;
    bool any = false;
    const auto within = Walk(&type, input, left, 0, any);
    if (leavesOut) {
        *leavesOut = any;
    }
    return within;
}

std::string FieldsReadOf(const Descriptor& type, ByteView bytes) {
    return ReadFields().Of(type, AsText(bytes));
}

}  // namespace Korvath::Server
