#include "backend/model/events/events.h"

#include <fmt/core.h>

#include "platform/text.h"

namespace Korvath::Backend {

namespace {

std::string_view NotBlank(std::string_view value) {
    Ensure::That(!Text::IsBlank(value), "value", "Argument can't be null or empty string.");
    return value;
}

/// Neither white space, nor a delimiter, nor a byte of a longer character: a whole that begins and ends so is a path
/// as it stands.
bool IsPlainEnd(char c) {
    return c > ' ' && c < 0x7F && c != EventPath::Delimiter;
}

}  // namespace

EventPath::EventPath(std::string_view value) : _value(Text::Trim(NotBlank(value))) {
    _value.erase(_value.find_last_not_of(Delimiter) + 1);
    _value.erase(0, _value.find_first_not_of(Delimiter));
}

EventPath EventPath::CombineWith(const EventPath& other) const {
    // Every item of a player read again makes a few paths, so those that would come out of the plain form as they are
    // joined are not read over again.
    if (!_value.empty() && !other._value.empty() && IsPlainEnd(_value.front()) && IsPlainEnd(other._value.back())) {
        EventPath combined;
        combined._value.reserve(_value.size() + 1 + other._value.size());
        combined._value.append(_value).append(1, Delimiter).append(other._value);
        return combined;
    }
    return EventPath(_value + Delimiter + other._value);
}

bool EventPath::StartsWith(const EventPath& other) const {
    const auto length = other._value.size();
    return _value.starts_with(other._value) && (_value.size() == length || _value[length] == Delimiter);
}

std::string_view TypeNameOf(const IEvent& event) {
    return std::visit([](const auto& kind) { return kind.TypeName; }, event);
}

std::string EventEnvelope::ToString() const {
    return fmt::format("{} {}", Path.Value(), TypeNameOf(Event));
}

bool EventEnvelope::operator==(const EventEnvelope&) const = default;

}  // namespace Korvath::Backend
