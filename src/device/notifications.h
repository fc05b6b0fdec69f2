#pragma once

#include "common/uri.h"
#include "device/value.h"
#include "platform/date_time.h"
#include "platform/event.h"

namespace Korvath::Device {

/// A button of a notification.
class NotificationAction {
public:
    static constexpr auto NotificationActionView = "android.intent.action.VIEW";

    explicit NotificationAction(std::string action = NotificationActionView) : _action(std::move(action)) {}

    NotificationAction& SetUri(const Common::Uri& uri) { return Set(_uri, uri.Text); }
    NotificationAction& SetIcon(std::string icon) { return Set(_icon, std::move(icon)); }
    NotificationAction& SetTitle(std::string title) { return Set(_title, std::move(title)); }

    /// Without the texts that are empty.
    [[nodiscard]] Properties ToDictionary() const;

private:
    NotificationAction& Set(std::string& field, std::string text);

    std::string _action;
    std::string _uri;
    std::string _icon;
    std::string _title;
};

/// Builds a notification. Times are UTC.
class LocalNotification {
public:
    static constexpr auto ShowPeriodDaylight = "10-23";

    LocalNotification(std::string message, DateTime when) : _message(std::move(message)), _when(when) {}

    LocalNotification& SetTitle(std::string title) { return Set("title", std::move(title)); }
    LocalNotification& SetIcon(std::string resource) { return Set("icon", std::move(resource)); }
    LocalNotification& SetChannel(std::string channelId) { return Set("channel", std::move(channelId)); }
    LocalNotification& SetGroup(std::string groupId) { return Set("group", std::move(groupId)); }
    LocalNotification& SetShowWhen(bool showsTime) { return Set("show_when", showsTime); }
    LocalNotification& SetNotificationId(std::string id) { return Set("notification_id", std::move(id)); }
    LocalNotification& SetTimeout(TimeSpan timeout);
    LocalNotification& SetLayout(const OrderedMap<std::string, std::string>& arguments, std::string layout,
                                 std::string bigLayout = {});
    /// An empty list changes nothing.
    LocalNotification& SetActions(const std::vector<NotificationAction>& actions);
    LocalNotification& SetWhenCondition(bool isLocal, std::string showPeriod);
    /// Only a time after the start of 1970 counts.
    LocalNotification& SetExpiredTime(DateTime expires);
    /// This platform shows no badge.
    LocalNotification& SetBageNumber(int number);

    /// Adds the time to the record, so that showing it again sends the time anew.
    void Show();

private:
    LocalNotification& Set(const char* key, Value value);

    std::string _message;
    DateTime _when;
    Properties _userInfo;
    Properties _whenCondition;
    int _bageNumber = 1;
};

/// Local notifications. The calls are queued on the worker.
namespace NotificationManagement {

/// An empty message is an `ArgumentException`.
void ShowLocalNotification(std::string message);
/// The time goes into the caller's record, which is changed in place; without one, a record of the time alone is sent.
void ShowLocalNotification(std::string message, DateTime when, int badgeNumber = 0, Properties* record = nullptr);
void ClearAllNotifications();
void CancelFutureNotifications();

}  // namespace NotificationManagement

/// Push messages. The calls go to Java at once.
namespace FirebaseMessaging {

[[nodiscard]] std::optional<std::string> DeviceToken();
[[nodiscard]] std::optional<std::string> SenderId();
[[nodiscard]] std::optional<std::string> UserId();
void SubscribeToTopic(const std::string& topic);
void UnsubscribeFromTopic(const std::string& topic);

Event<const std::string&>& OnTokenRegistered();
Event<const std::string&>& OnMessageReceived();
/// The server has dropped messages that were waiting for this device.
Event<>& OnMessageDeleted();

// The handlers of the plugin's messages.
void OnTokenRegisteredEvent(const std::string& token);
void OnMessageReceivedEvent(const std::string& message);
void OnMessageDeletedEvent(const std::string& data);

}  // namespace FirebaseMessaging
}  // namespace Korvath::Device
