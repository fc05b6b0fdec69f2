#pragma once

#include <google/protobuf/duration.pb.h>
#include <google/protobuf/timestamp.pb.h>

#include "platform/bytes.h"
#include "platform/date_time.h"

/// A sub-message that must be present. Left unchecked, an absent one would read as zeros.
#define REQUIRED(dto, field) ::Korvath::Backend::Serializer::Required((dto).has_##field(), (dto).field(), #field)

// Reading and writing messages of any schema.
namespace Korvath::Backend::Serializer {

using google::protobuf::Duration;
using google::protobuf::Timestamp;

[[nodiscard]] Bytes Write(const google::protobuf::MessageLite& message);
/// Each bad UTF-8 sequence of a text field reads as U+FFFD, so that one bad byte of a peer costs one character, not
/// the message. Input that is no encoding of the message throws `FormatException`.
void ParseInto(google::protobuf::Message& message, ByteView bytes);
/// The message on one line, for logs and errors: `{ "localChanged": { } }`. Fields left at their default and unknown
/// fields are not shown.
[[nodiscard]] std::string TextForm(const google::protobuf::Message& message);

template <typename TMessage>
[[nodiscard]] const TMessage& Parse(google::protobuf::Arena& arena, ByteView bytes) {
    auto& message = *google::protobuf::Arena::CreateMessage<TMessage>(&arena);
    ParseInto(message, bytes);
    return message;
}

[[noreturn]] void ThrowMissing(std::string_view field);

template <typename TMessage>
const TMessage& Required(bool isPresent, const TMessage& message, std::string_view field) {
    if (!isPresent) {
        ThrowMissing(field);
    }
    return message;
}

template <typename Range, typename Convert>
[[nodiscard]] auto ToVector(const Range& values, Convert convert) {
    std::vector<std::decay_t<decltype(convert(*values.begin()))>> result;
    result.reserve(values.size());
    for (const auto& value : values) {
        result.push_back(convert(value));
    }
    return result;
}

/// A peer may refuse a whole message for one text that is not UTF-8.
[[nodiscard]] std::string WireText(std::string_view text);

// The conversions, one overload per pair of types: domain value to message, and message to domain value. The rest of
// this namespace sees both sets.
namespace ToDtoConversions {
[[nodiscard]] Timestamp ToDto(DateTime time);
[[nodiscard]] Timestamp ToDto(DateTimeOffset time);
[[nodiscard]] Duration ToDto(TimeSpan span);
}  // namespace ToDtoConversions

namespace ToModelConversions {
[[nodiscard]] DateTime ToModel(const Timestamp& dto);
[[nodiscard]] TimeSpan ToTimeSpan(const Duration& dto);
}  // namespace ToModelConversions

using namespace ToDtoConversions;
using namespace ToModelConversions;

/// Fills the message that wraps an identifier.
template <typename TMessage, typename TId>
void SetId(TMessage* dto, const TId& id) {
    if constexpr (std::same_as<decltype(id.Value()), int>) {
        dto->set_value(id.Value());
    } else {
        dto->set_value(WireText(id.Value()));
    }
}

}  // namespace Korvath::Backend::Serializer
