/*
 * Turns a catalog description into a notification for one locale. `ToNotification` picks each text
 * by locale, fills in the variables and passes the result to the builder, which checks the title,
 * icon and channel for blanks.
 */
#include "backend/model/records/push_notification.h"

#include "platform/text.h"

namespace Korvath::Backend {

PushNotificationDescription::Text::Text(std::string_view defaultValue, OrderedMap<Locale, std::string> localizedValue)
    : DefaultValue(Ensure::NotBlank(defaultValue, "defaultValue")), LocalizedValue(std::move(localizedValue)) {}

// The reference points into this object, so it must not outlive it.
const std::string& PushNotificationDescription::Text::GetValue(const Option<Locale>& locale) const {
    const auto* translation = locale ? LocalizedValue.Find(*locale) : nullptr;
    return translation ? *translation : DefaultValue;
}

PushNotificationBuilder& PushNotificationBuilder::WithTitle(std::string_view title) {
    _notification.Title = Ensure::NotBlank(title, "title");
    return *this;
}

// Unlike the title, the format is not checked for blanks.
PushNotificationBuilder& PushNotificationBuilder::WithMessage(std::string format, std::vector<std::string> arguments) {
    _notification.Body = PushNotification::MessageData{std::move(format), std::move(arguments)};
    return *this;
}

PushNotificationBuilder& PushNotificationBuilder::WithIcon(std::string_view imageResourceId) {
    _notification.Icon = Ensure::NotBlank(imageResourceId, "imageResourceId");
    return *this;
}

PushNotificationBuilder& PushNotificationBuilder::WithChannel(std::string_view channel) {
    _notification.Channel = Ensure::NotBlank(channel, "channel");
    return *this;
}

PushNotificationBuilder& PushNotificationBuilder::WithPayload(TextMap payload) {
    _notification.Payload = std::move(payload);
    return *this;
}

std::string Interpolate(std::string text, const TextMap& variables) {
    // Order matters, since a value may itself contain a placeholder. With a = "%b%" followed by b
    // = "x", the text "%a%" ends as "x"; with b first it ends as "%b%". Placeholders without a
    // variable stay as they are.
    for (const auto& [name, value] : variables) {
        text = Text::Replace(text, "%" + name + "%", value);
    }
    return text;
}

PushNotification ToNotification(const PushNotificationDescription& description, const Option<Locale>& locale,
                                const TextMap& variables, TextMap payload) {
    auto builder = PushNotificationBuilder::New();
    // Absent parts are skipped, because the builder would refuse a blank icon or title.
    if (description.Icon) {
        builder.WithIcon(*description.Icon);
    }
    if (description.Title) {
        // The blank check runs on the finished text, so a title made only of a variable with a
        // blank value throws.
        builder.WithTitle(Interpolate(description.Title->GetValue(locale), variables));
    }
    if (description.Body) {
        builder.WithMessage(Interpolate(description.Body->GetValue(locale), variables));
    }
    return builder.WithPayload(std::move(payload)).Build();
}

}  // namespace Korvath::Backend
