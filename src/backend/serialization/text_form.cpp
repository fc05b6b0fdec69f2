/*
 * Renders a protobuf message as one line of JSON-style text, working from its descriptor and
 * reflection, so a new message type needs no code here. TextForm gives the message to a
 * TextWriter, whose Object walks the set fields and sends each to Map, List or Value. Value calls
 * Object again for a nested message, so these methods recurse over one shared output string.
 * Timestamps and durations become a single quoted string instead of an object, as long as their
 * values are in range.
 */
#include <algorithm>
#include <cctype>
#include <cmath>

#include <fmt/core.h>
#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include "backend/serialization/messages.h"
#include "platform/bytes.h"

namespace Korvath::Backend::Serializer {

using google::protobuf::Descriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace {

// Both ends are still inside the range: only seconds below the first or above the second are
// refused.
constexpr std::int64_t MinTimestampSeconds = -62'135'596'800;  // 0001-01-01T00:00:00Z
constexpr std::int64_t MaxTimestampSeconds = 253'402'300'799;  // 9999-12-31T23:59:59Z
constexpr int NanosPerSecond = 1'000'000'000;

/// The member name: each underscore dropped and the letter after it raised.
std::string JsonName(std::string_view name) {
    std::string json;
    json.reserve(name.size());
    bool raise = false;
    for (const char letter : name) {
        if (letter == '_') {
            raise = true;
            continue;
        }
        // The cast keeps a byte above 0x7F from reaching toupper as a negative number, which is
        // undefined. "player_id" gives "playerId", and a leading underscore raises the first
        // letter.
        json += raise ? static_cast<char>(std::toupper(static_cast<unsigned char>(letter))) : letter;
        raise = false;
    }
    return json;
}

// Escapes what JSON does not allow inside a string. Bytes from 0x80 up pass through unchanged, so
// UTF-8 text stays as it is.
void AppendQuoted(std::string& text, std::string_view value) {
    text += '"';
    for (const char c : value) {
        switch (c) {
            case '"': text += "\\\""; break;
            case '\\': text += "\\\\"; break;
            case '\b': text += "\\b"; break;
            case '\f': text += "\\f"; break;
            case '\n': text += "\\n"; break;
            case '\r': text += "\\r"; break;
            case '\t': text += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    text += fmt::format("\\u{:04x}", static_cast<int>(c));
                } else {
                    text += c;
                }
        }
    }
    text += '"';
}

// JSON has no literal for NaN or the infinities, so these become strings. Being a template keeps a
// float a float: 0.1f prints as 0.1, not with the extra digits of its double.
template <std::floating_point T>
void AppendReal(std::string& text, T value) {
    if (std::isnan(value)) {
        text += "\"NaN\"";
    } else if (std::isinf(value)) {
        text += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    } else {
        // The fewest digits that read back as the same value.
        text += fmt::format("{}", value);
    }
}

/// ".5" as ".500": nanoseconds in groups of three digits, none for a whole second.
std::string Fraction(int nanos) {
    if (nanos == 0) {
        return {};
    }
    // The coarsest exact group wins: 500'000'000 gives ".500", 1'500'000 gives ".001500" and 1
    // gives ".000000001". Callers pass no negative number.
    if (nanos % 1'000'000 == 0) {
        return fmt::format(".{:03}", nanos / 1'000'000);
    }
    if (nanos % 1000 == 0) {
        return fmt::format(".{:06}", nanos / 1000);
    }
    return fmt::format(".{:09}", nanos);
}

// Collects the text of one message. Its methods only add to `_text`, so the order of the calls is
// the order of the output.
class TextWriter {
public:
    void Object(const Message& message) {
        const auto& type = *message.GetDescriptor();
        if (WroteWellKnown(message, type)) {
            return;
        }
        const auto& reflection = *message.GetReflection();
        std::vector<const FieldDescriptor*> fields;
        for (int i = 0; i < type.field_count(); ++i) {
            fields.push_back(type.field(i));
        }
        // The descriptor lists fields as they were declared. Sorting by number keeps the text the
        // same when declarations are moved around.
        std::ranges::sort(fields, {}, &FieldDescriptor::number);

        _text += "{ ";
        bool first = true;
        for (const auto* field : fields) {
            // HasField may not be asked about a repeated field, hence the two tests. Empty lists
            // and maps are left out, and so is a field without presence that holds its default.
            if (field->is_repeated() ? reflection.FieldSize(message, field) == 0
                                     : !reflection.HasField(message, field)) {
                continue;
            }
            _text += first ? "" : ", ";
            first = false;
            AppendQuoted(_text, JsonName(field->name()));
            _text += ": ";
            if (field->is_map()) {
                Map(message, reflection, *field);
            } else if (field->is_repeated()) {
                List(message, reflection, *field);
            } else {
                Value(message, reflection, *field, -1);
            }
        }
        // The opening already ended in a space, so a message with nothing set reads "{ }".
        _text += first ? "}" : " }";
    }

    // Moves the text out, so it is the last call on a writer.
    std::string Take() { return std::move(_text); }

private:
    // Answers false before anything is written, so that Object can go on and show the message by
    // its fields.
    bool WroteWellKnown(const Message& message, const Descriptor& type) {
        const auto isTimestamp = type.full_name() == "google.protobuf.Timestamp";
        if (!isTimestamp && type.full_name() != "google.protobuf.Duration") {
            return false;
        }
        const auto& reflection = *message.GetReflection();
        const auto seconds = reflection.GetInt64(message, type.FindFieldByNumber(1));
        const auto nanos = reflection.GetInt32(message, type.FindFieldByNumber(2));
        if (isTimestamp) {
            // Out of the calendar's range it is shown by its fields.
            if (seconds < MinTimestampSeconds || seconds > MaxTimestampSeconds || nanos < 0 ||
                nanos >= NanosPerSecond) {
                return false;
            }
            // Only whole seconds go into the calendar time. The nanoseconds are added as text and
            // so lose no digits, whatever the length of a tick. The range test above also bounds
            // the product.
            const auto time = DateTime::FromTicks(DateTime::UnixEpochTicks + seconds * TimeSpan::TicksPerSecond);
            _text += fmt::format("\"{}{}Z\"", time.ToString("yyyy-MM-ddTHH:mm:ss"), Fraction(nanos));
            return true;
        }
        // Both parts of a duration must have the same sign, or one of them be zero. Minus one and
        // a half seconds is seconds -1 with nanos -500'000'000, written as "-1.500s".
        if (nanos <= -NanosPerSecond || nanos >= NanosPerSecond || (seconds < 0 && nanos > 0) ||
            (seconds > 0 && nanos < 0)) {
            return false;
        }
        // The sign is written apart from the digits because seconds may be 0 while nanos is
        // negative: -500'000'000 alone gives "-0.500s".
        const auto negative = seconds < 0 || nanos < 0;
        // Negating as unsigned also works for the smallest 64-bit value, whose positive
        // counterpart does not fit in a signed one.
        const auto whole = seconds < 0 ? 0 - static_cast<std::uint64_t>(seconds) : static_cast<std::uint64_t>(seconds);
        _text += fmt::format("\"{}{}{}s\"", negative ? "-" : "", whole, Fraction(std::abs(nanos)));
        return true;
    }

    void List(const Message& message, const Reflection& reflection, const FieldDescriptor& field) {
        _text += "[ ";
        for (int i = 0; i < reflection.FieldSize(message, &field); ++i) {
            _text += i == 0 ? "" : ", ";
            Value(message, reflection, field, i);
        }
        _text += " ]";
    }

    // Reflection shows a map as a repeated field of entry messages, each with a key and a value.
    // The entries are not sorted, and protobuf promises no order for them. A value equal to its
    // default is still written, since no presence test is made here.
    void Map(const Message& message, const Reflection& reflection, const FieldDescriptor& field) {
        const auto& entryType = *field.message_type();
        const auto& key = *entryType.map_key();
        const auto& value = *entryType.map_value();
        _text += "{ ";
        for (int i = 0; i < reflection.FieldSize(message, &field); ++i) {
            const auto& entry = reflection.GetRepeatedMessage(message, &field, i);
            const auto& entryReflection = *entry.GetReflection();
            _text += i == 0 ? "" : ", ";
            if (key.cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
                AppendQuoted(_text, entryReflection.GetString(entry, &key));
            } else {
                // JSON member names must be strings. Value writes the key first, then quotes are
                // put around it if it has none: an int32 key 5 becomes "5", while an int64 key is
                // quoted already. A position is kept rather than a pointer, because the string may
                // move as it grows.
                const auto start = _text.size();
                Value(entry, entryReflection, key, -1);
                if (_text[start] != '"') {
                    _text.insert(start, 1, '"');
                    _text += '"';
                }
            }
            _text += ": ";
            Value(entry, entryReflection, value, -1);
        }
        _text += " }";
    }

    /// The value of a singular field, or of element `index` of a list.
    void Value(const Message& message, const Reflection& reflection, const FieldDescriptor& field, int index) {
        // Callers pass -1 for a singular field. Reflection has separate getters for the two kinds,
        // and using the wrong one is a fatal error.
        const auto repeated = index >= 0;
        switch (field.cpp_type()) {
            case FieldDescriptor::CPPTYPE_INT32:
                _text += std::to_string(repeated ? reflection.GetRepeatedInt32(message, &field, index)
                                                 : reflection.GetInt32(message, &field));
                break;
            case FieldDescriptor::CPPTYPE_UINT32:
                _text += std::to_string(repeated ? reflection.GetRepeatedUInt32(message, &field, index)
                                                 : reflection.GetUInt32(message, &field));
                break;
            case FieldDescriptor::CPPTYPE_INT64:
                // 64-bit numbers are quoted because many JSON readers hold numbers as doubles,
                // which are exact only up to 2^53.
                _text += fmt::format("\"{}\"", repeated ? reflection.GetRepeatedInt64(message, &field, index)
                                                        : reflection.GetInt64(message, &field));
                break;
            case FieldDescriptor::CPPTYPE_UINT64:
                _text += fmt::format("\"{}\"", repeated ? reflection.GetRepeatedUInt64(message, &field, index)
                                                        : reflection.GetUInt64(message, &field));
                break;
            case FieldDescriptor::CPPTYPE_DOUBLE:
                AppendReal(_text, repeated ? reflection.GetRepeatedDouble(message, &field, index)
                                           : reflection.GetDouble(message, &field));
                break;
            case FieldDescriptor::CPPTYPE_FLOAT:
                AppendReal(_text, repeated ? reflection.GetRepeatedFloat(message, &field, index)
                                           : reflection.GetFloat(message, &field));
                break;
            case FieldDescriptor::CPPTYPE_BOOL:
                _text += (repeated ? reflection.GetRepeatedBool(message, &field, index)
                                   : reflection.GetBool(message, &field))
                             ? "true"
                             : "false";
                break;
            case FieldDescriptor::CPPTYPE_ENUM: {
                // The number is read instead of the enum's descriptor, so a value that the enum
                // does not name can still be shown, as a bare number.
                const auto number = repeated ? reflection.GetRepeatedEnumValue(message, &field, index)
                                             : reflection.GetEnumValue(message, &field);
                if (const auto* named = field.enum_type()->FindValueByNumber(number)) {
                    AppendQuoted(_text, named->name());
                } else {
                    _text += std::to_string(number);
                }
                break;
            }
            case FieldDescriptor::CPPTYPE_STRING: {
                // Reflection fills this only when the field is not stored as a std::string. The
                // reference may then point into it, so it has to live until the value is appended.
                std::string scratch;
                const auto& value = repeated ? reflection.GetRepeatedStringReference(message, &field, index, &scratch)
                                             : reflection.GetStringReference(message, &field, &scratch);
                // Bytes and text share one C++ type. Only the declared type tells them apart, and
                // raw bytes need not be valid text, hence Base64.
                if (field.type() == FieldDescriptor::TYPE_BYTES) {
                    AppendQuoted(_text, ToBase64(AsBytes(value)));
                } else {
                    AppendQuoted(_text, value);
                }
                break;
            }
            case FieldDescriptor::CPPTYPE_MESSAGE:
                // Going through Object gives nested timestamps and durations their short form too.
                Object(repeated ? reflection.GetRepeatedMessage(message, &field, index)
                                : reflection.GetMessage(message, &field));
                break;
        }
    }

    std::string _text;
};

}  // namespace

// Each call has a writer of its own, so calls share no state.
std::string TextForm(const Message& message) {
    TextWriter writer;
    writer.Object(message);
    return writer.Take();
}

}  // namespace Korvath::Backend::Serializer
