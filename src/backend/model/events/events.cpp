#include "backend/model/events/events.h"

#include <fmt/core.h>

#include "platform/text.h"

namespace Korvath::Backend {

EventPath::EventPath(std::string_view value) : _value(Text::Trim(Ensure::NotBlank(value, "value"))) {
    _value.erase(_value.find_last_not_of(Delimiter) + 1);
    _value.erase(0, _value.find_first_not_of(Delimiter));
}

EventPath EventPath::CombineWith(const EventPath& other) const {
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
