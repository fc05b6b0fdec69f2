#pragma once

#include <vector>

#include "backend/common/option.h"
#include "backend/model/ids/ids.h"
#include "platform/ordered_map.h"

namespace Korvath::Backend {

using TextMap = OrderedMap<std::string, std::string>;

/// A push notification of the catalog, in every language.
struct PushNotificationDescription {
    struct Text {
        /// Refuses a blank default.
        explicit Text(std::string_view defaultValue, OrderedMap<Locale, std::string> localizedValue = {});

        std::string DefaultValue;
        OrderedMap<Locale, std::string> LocalizedValue;

        /// The default where there is no translation.
        [[nodiscard]] const std::string& GetValue(const Option<Locale>& locale) const;
        bool operator==(const Text&) const = default;
    };

    PushNotificationDescriptionId Id;
    Option<std::string> Icon;
    Option<Text> Title;
    Option<Text> Body;

    bool operator==(const PushNotificationDescription&) const = default;
};

/// What is sent to a device.
struct PushNotification {
    struct MessageData {
        /// A message, or the key under which the device finds one.
        std::string LocKey;
        std::vector<std::string> LocArgs;

        bool operator==(const MessageData&) const = default;
    };

    Option<std::string> Title;
    Option<MessageData> Body;
    Option<std::string> Icon;
    Option<std::string> Channel;
    TextMap Payload;
};

/// A blank title, icon or channel throws `ArgumentException`.
class PushNotificationBuilder {
public:
    [[nodiscard]] static PushNotificationBuilder New() { return {}; }

    PushNotificationBuilder& WithTitle(std::string_view title);
    PushNotificationBuilder& WithMessage(std::string format, std::vector<std::string> arguments = {});
    PushNotificationBuilder& WithIcon(std::string_view imageResourceId);
    PushNotificationBuilder& WithChannel(std::string_view channel);
    PushNotificationBuilder& WithPayload(TextMap payload);
    [[nodiscard]] PushNotification Build() const { return _notification; }

private:
    PushNotification _notification;
};

/// The notifications that an operation wants sent when it ends.
class IPushNotification {
public:
    virtual ~IPushNotification() = default;

    [[nodiscard]] virtual bool HasPendingNotifications() const = 0;
    virtual void Send(PushNotification notification) = 0;
};

/// Replaces every "%name%", one variable after another.
[[nodiscard]] std::string Interpolate(std::string text, const TextMap& variables);

[[nodiscard]] PushNotification ToNotification(const PushNotificationDescription& description,
                                              const Option<Locale>& locale, const TextMap& variables, TextMap payload);

}  // namespace Korvath::Backend
