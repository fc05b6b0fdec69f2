#include "backend/serialization/messages.h"

#include <utility>

#include <fmt/core.h>

#include "platform/errors.h"
#include "platform/text.h"
#include "platform/type_name.h"

namespace Korvath::Backend::Serializer {

static constexpr int NanosPerTick = 100;
static constexpr int NanosPerSecond = 1'000'000'000;
static constexpr std::int64_t UnixEpochSeconds = DateTime::UnixEpochTicks / TimeSpan::TicksPerSecond;

Bytes Write(const google::protobuf::MessageLite& message) {
    Bytes bytes(message.ByteSizeLong());
    if (!bytes.empty()) {
        message.SerializeWithCachedSizesToArray(bytes.data());
    }
    return bytes;
}

void ParseInto(google::protobuf::MessageLite& message, ByteView bytes) {
    if (bytes.empty()) {
        return;
    }
    if (!std::in_range<int>(bytes.size()) || !message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size()))) {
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
    const auto ticks = seconds * TimeSpan::TicksPerSecond + nanos / NanosPerTick;
    if (nanos <= -NanosPerSecond || nanos >= NanosPerSecond || ticks != static_cast<std::int64_t>(ticks)) {
        throw ArgumentOutOfRangeException("The time is out of range.", "dto");
    }
    return static_cast<std::int64_t>(ticks);
}

template <typename TMessage>
static TMessage FromTicks(std::int64_t ticks, std::int64_t epochSeconds) {
    TMessage dto;
    dto.set_seconds(ticks / TimeSpan::TicksPerSecond - epochSeconds);
    dto.set_nanos(static_cast<int>(ticks % TimeSpan::TicksPerSecond) * NanosPerTick);
    return dto;
}

Timestamp ToDto(DateTime time) {
    return FromTicks<Timestamp>(DateTime::FromTicks(time.Ticks).Ticks, UnixEpochSeconds);
}

Timestamp ToDto(DateTimeOffset time) {
    return ToDto(time.Utc());
}

DateTime ToModel(const Timestamp& dto) {
    if (dto.nanos() < 0) {
        throw ArgumentOutOfRangeException("A timestamp can't have negative nanoseconds.", "dto");
    }
    return DateTime::FromTicks(ToTicks(__int128{dto.seconds()} + UnixEpochSeconds, dto.nanos()));
}

Duration ToDto(TimeSpan span) {
    return FromTicks<Duration>(span.Ticks, 0);
}

TimeSpan ToTimeSpan(const Duration& dto) {
    return {ToTicks(dto.seconds(), dto.nanos())};
}

}  // namespace Korvath::Backend::Serializer
