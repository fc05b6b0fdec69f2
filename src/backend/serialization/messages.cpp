/*
 * Turns protobuf messages into bytes and back, and converts times between ticks and the seconds
 * and nanoseconds of the protobuf time types. Writing measures the message, then streams it
 * through a reused stack block into the result. Reading first gives the input to the runtime's
 * parser as it is; when that fails, the encoding is copied with its texts mended along the
 * message's descriptor and parsed once more. Input that still does not parse, and times out of
 * range, end in an exception.
 */
#include "backend/serialization/messages.h"

#include <array>
#include <optional>
#include <utility>

#include <fmt/core.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream.h>
#include <google/protobuf/message.h>
#include <google/protobuf/wire_format_lite.h>

#include "platform/errors.h"
#include "platform/text.h"
#include "platform/type_name.h"

namespace Korvath::Backend::Serializer {

static constexpr int NanosPerTick = 100;
static constexpr int NanosPerSecond = 1'000'000'000;
// Seconds from tick zero to 1970, subtracted when a timestamp is written and added when one is
// read.
static constexpr std::int64_t UnixEpochSeconds = DateTime::UnixEpochTicks / TimeSpan::TicksPerSecond;

namespace {

/// Hands the writer a block on the stack and appends what it wrote, so that the output is written once rather than
/// zero-filled first; a player's runs to a megabyte.
class AppendingStream final : public google::protobuf::io::ZeroCopyOutputStream {
public:
    explicit AppendingStream(Bytes& output) : _output(output) {}

    // The same block is handed out each time, so what it holds must be appended before the writer
    // gets it again. All of it counts as written until BackUp returns the unused tail: 16384
    // handed out and 16000 backed up leave 384 bytes to append.
    bool Next(void** data, int* size) override {
        Flush();
        *data = _block.data();
        *size = static_cast<int>(_block.size());
        _handed = *size;
        return true;
    }
    void BackUp(int count) override { _handed -= count; }
    [[nodiscard]] std::int64_t ByteCount() const override {
        return static_cast<std::int64_t>(_output.size()) + _handed;
    }
    void Flush() {
        _output.insert(_output.end(), _block.begin(), _block.begin() + _handed);
        _handed = 0;
    }

private:
    Bytes& _output;
    // Not initialized: only what the writer wrote into it is ever read.
    std::array<std::uint8_t, 16 * 1024> _block;
    int _handed = 0;
};

}  // namespace

Bytes Write(const google::protobuf::MessageLite& message) {
    // ByteSizeLong also caches the sizes of nested messages, which SerializeWithCachedSizes relies
    // on, so the message must not change between the two calls.
    const auto size = message.ByteSizeLong();
    Bytes bytes;
    bytes.reserve(size);
    AppendingStream stream(bytes);
    {
        // The writer gives back the unused rest of its block when it is destroyed. This scope must
        // therefore close before the last Flush, which would otherwise append bytes that were not
        // written.
        google::protobuf::io::CodedOutputStream output(&stream);
        message.SerializeWithCachedSizes(&output);
    }
    stream.Flush();
    return bytes;
}

namespace {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::internal::WireFormatLite;

constexpr int MaxDepth = 100;

// Takes a varint off the front of the input, seven bits per byte with the lowest first: AC 02
// gives 0x2C | 2 << 7 = 300. False when the input ends too early or the tenth byte still announces
// another; the bytes read are consumed even then.
bool ReadVarint(std::string_view& input, std::uint64_t& value) {
    value = 0;
    for (int shift = 0; shift < 70 && !input.empty(); shift += 7) {
        const auto byte = static_cast<unsigned char>(input.front());
        input.remove_prefix(1);
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            return true;
        }
    }
    return false;
}

void AppendVarint(std::string& output, std::uint64_t value) {
    for (; value >= 0x80; value >>= 7) {
        output += static_cast<char>((value & 0x7F) | 0x80);
    }
    output += static_cast<char>(value);
}

/// Copies the fields of one message's encoding (of an unknown type when `type` is null, or of a group ending in
/// `endGroup`) with the texts mended. False when the input is no encoding.
bool CopyMendingTexts(const Descriptor* type, std::string_view& input, std::string& output, bool& isMended, int depth,
                      int endGroup = 0) {
    // The recursion follows the nesting of the input, so this bound keeps the input from deciding
    // how much stack is used. The outermost message is at depth 0.
    if (depth > MaxDepth) {
        return false;
    }
    while (!input.empty()) {
        const auto* start = input.data();
        std::uint64_t tag = 0;
        std::uint64_t value = 0;
        // The upper bound of 2^29 - 1 leaves a tag within 32 bits, so the casts below lose
        // nothing.
        if (!ReadVarint(input, tag) || (tag >> WireFormatLite::kTagTypeBits) == 0 ||
            (tag >> WireFormatLite::kTagTypeBits) > FieldDescriptor::kMaxNumber) {
            return false;
        }
        const std::string_view key(start, input.data() - start);
        const auto number = WireFormatLite::GetTagFieldNumber(static_cast<std::uint32_t>(tag));
        const auto wireType = WireFormatLite::GetTagWireType(static_cast<std::uint32_t>(tag));
        switch (wireType) {
            case WireFormatLite::WIRETYPE_VARINT:
                if (!ReadVarint(input, value)) {
                    return false;
                }
                break;
            case WireFormatLite::WIRETYPE_FIXED64:
            case WireFormatLite::WIRETYPE_FIXED32: {
                const std::size_t width = wireType == WireFormatLite::WIRETYPE_FIXED64 ? 8 : 4;
                if (input.size() < width) {
                    return false;
                }
                input.remove_prefix(width);
                break;
            }
            case WireFormatLite::WIRETYPE_LENGTH_DELIMITED: {
                if (!ReadVarint(input, value) || value > input.size()) {
                    return false;
                }
                auto content = input.substr(0, value);
                input.remove_prefix(value);
                // Content of a field the descriptor does not know is copied as it came, and so are
                // bytes fields, which need not be UTF-8.
                const auto* field = type ? type->FindFieldByNumber(number) : nullptr;
                std::optional<std::string> mended;
                if (field && field->type() == FieldDescriptor::TYPE_STRING) {
                    if (auto valid = Text::ToValidUtf8(content); valid != content) {
                        mended = std::move(valid);
                    }
                } else if (field && field->type() == FieldDescriptor::TYPE_MESSAGE) {
                    std::string nested;
                    bool isNestedMended = false;
                    if (!CopyMendingTexts(field->message_type(), content, nested, isNestedMended, depth + 1)) {
                        return false;
                    }
                    if (isNestedMended) {
                        mended = std::move(nested);
                    }
                }
                // A mended field needs a new length: a text of 5 bytes with one bad byte grows to
                // 7, as U+FFFD takes three. Setting isMended makes each enclosing message rewrite
                // its own length too, and the continue skips the raw copy below.
                if (mended) {
                    output.append(key);
                    AppendVarint(output, mended->size());
                    output.append(*mended);
                    isMended = true;
                    continue;
                }
                break;
            }
            case WireFormatLite::WIRETYPE_START_GROUP: {
                // A group is unknown to these schemas and kept as it came.
                std::string ignored;
                bool isIgnoredMended = false;
                // A group has no length, so the nested call advances this same input past the
                // matching end tag. The append after the switch then copies the group's raw bytes.
                if (!CopyMendingTexts(nullptr, input, ignored, isIgnoredMended, depth + 1, number)) {
                    return false;
                }
                break;
            }
            case WireFormatLite::WIRETYPE_END_GROUP:
                // Field numbers start at 1, so outside a group, where endGroup is 0, an end tag is
                // refused here.
                if (number != endGroup) {
                    return false;
                }
                output.append(key);
                return true;
            default: return false;
        }
        output.append(start, input.data() - start);
    }
    // Running out of input is the normal end of a message, but inside a group it means that the
    // end tag is missing.
    return endGroup == 0;
}

}  // namespace

void ParseInto(google::protobuf::Message& message, ByteView bytes) {
    // The message is left as it was passed in, not cleared, so callers hand over a fresh one, as
    // Parse does.
    if (bytes.empty()) {
        return;
    }
    const auto fits = std::in_range<int>(bytes.size());
    if (fits && message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
        return;
    }
    // The runtime refuses a text that is not UTF-8; only then is the input walked and its texts mended.
    auto input = AsText(bytes);
    std::string mended;
    bool isMended = false;
    // When nothing was mended, the first parse failed for another reason and a second would fail
    // the same way.
    if (!fits || !CopyMendingTexts(message.GetDescriptor(), input, mended, isMended, 0) || !isMended ||
        !message.ParseFromString(mended)) {
        throw FormatException(
            fmt::format("{} bytes are not a valid {} message.", bytes.size(), ShortTypeName(message.GetTypeName())));
    }
}

void ThrowMissing(std::string_view field) {
    // The generated name of a field that is a keyword of C++, such as "new", ends in an underscore.
    if (field.ends_with('_')) {
        field.remove_suffix(1);
    }
    throw FormatException(fmt::format("The message lacks its required field '{}'.", field));
}

std::string WireText(std::string_view text) {
    return Text::ToValidUtf8(text);
}

/// The ticks in the seconds and nanoseconds of a timestamp or a duration.
static std::int64_t ToTicks(__int128 seconds, int nanos) {
    // In 128 bits neither the product nor the sum can overflow, so comparing with the 64-bit cast
    // finds a result that does not fit. Parts of a tick are dropped toward zero: 150 nanoseconds
    // give 1 tick, -150 give -1.
    const auto ticks = seconds * TimeSpan::TicksPerSecond + nanos / NanosPerTick;
    if (nanos <= -NanosPerSecond || nanos >= NanosPerSecond || ticks != static_cast<std::int64_t>(ticks)) {
        throw ArgumentOutOfRangeException("The time is out of range.", "dto");
    }
    return static_cast<std::int64_t>(ticks);
}

template <typename TMessage>
static TMessage FromTicks(std::int64_t ticks, std::int64_t epochSeconds) {
    TMessage dto;
    // Division and remainder truncate toward zero, so a duration of -15,000,000 ticks becomes -1 s
    // and -500,000,000 ns, with matching signs. The epoch is subtracted after the split: half a
    // second before 1970 becomes -1 s and +500,000,000 ns, as a timestamp's nanoseconds must not
    // be negative.
    dto.set_seconds(ticks / TimeSpan::TicksPerSecond - epochSeconds);
    dto.set_nanos(static_cast<int>(ticks % TimeSpan::TicksPerSecond) * NanosPerTick);
    return dto;
}

Timestamp ToDtoConversions::ToDto(DateTime time) {
    return FromTicks<Timestamp>(DateTime::FromTicks(time.Ticks).Ticks, UnixEpochSeconds);
}

// Only the instant is written; the offset is not part of the message.
Timestamp ToDtoConversions::ToDto(DateTimeOffset time) {
    return ToDto(time.Utc());
}

DateTime ToModelConversions::ToModel(const Timestamp& dto) {
    // ToTicks accepts negative nanoseconds, since durations have them, so the stricter rule for
    // timestamps is checked here.
    if (dto.nanos() < 0) {
        throw ArgumentOutOfRangeException("A timestamp can't have negative nanoseconds.", "dto");
    }
    // The seconds are widened before the epoch is added, because a message can carry any 64-bit
    // value and the sum could overflow.
    return DateTime::FromTicks(ToTicks(__int128{dto.seconds()} + UnixEpochSeconds, dto.nanos()));
}

Duration ToDtoConversions::ToDto(TimeSpan span) {
    return FromTicks<Duration>(span.Ticks, 0);
}

TimeSpan ToModelConversions::ToTimeSpan(const Duration& dto) {
    return {ToTicks(dto.seconds(), dto.nanos())};
}

}  // namespace Korvath::Backend::Serializer
