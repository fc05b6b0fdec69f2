#include "device/notifications.h"

#include "device/jni_dispatcher.h"
#include "engine/process_state.h"
#include "engine/runtime.h"

namespace Korvath::Device {
namespace {

using namespace Engine;
using JniDispatcher::LoadJavaClass;
using MaybeText = std::optional<std::string>;

constexpr auto ManagerClassName = "com.talvenor.nativeservices.NotificationManager";
constexpr auto MessagingServiceClassName = "com.talvenor.nativeservices.MessagingService";

struct PushEvents final : ProcessState {
    Event<const std::string&> TokenRegistered;
    Event<const std::string&> MessageReceived;
    Event<> MessageDeleted;
};

/// Truncates toward zero, also before 1970.
std::int64_t EpochMilliseconds(DateTime time) {
    return (time.Ticks - DateTime::UnixEpochTicks) / TimeSpan::TicksPerMillisecond;
}

void CallMessaging(std::string_view method, const std::string& topic) {
    const auto messaging = LoadJavaClass("com.google.firebase.messaging.FirebaseMessaging");
    if (const auto instance = messaging.CallStatic<JavaObject>("getInstance")) {
        instance.Call(method, topic);
    }
}

}  // namespace

NotificationAction& NotificationAction::Set(std::string& field, std::string text) {
    field = std::move(text);
    return *this;
}

Properties NotificationAction::ToDictionary() const {
    Properties map;
    for (const auto& [key, text] : {std::pair("action", _action), {"uri", _uri}, {"icon", _icon}, {"title", _title}}) {
        if (!text.empty()) {
            map.Add(key, text);
        }
    }
    return map;
}

LocalNotification& LocalNotification::Set(const char* key, Value value) {
    _userInfo.Set(key, std::move(value));
    return *this;
}

LocalNotification& LocalNotification::SetTimeout(TimeSpan timeout) {
    return Set("timeout", timeout.Ticks / TimeSpan::TicksPerMillisecond);
}

LocalNotification& LocalNotification::SetLayout(const OrderedMap<std::string, std::string>& arguments,
                                                std::string layout, std::string bigLayout) {
    Set("layout", std::move(layout));
    if (!bigLayout.empty()) {
        Set("layout_big", std::move(bigLayout));
    }
    Properties map;
    for (const auto& [name, text] : arguments) {
        map.Add(name, text);
    }
    return Set("layout_args", std::move(map));
}

LocalNotification& LocalNotification::SetActions(const std::vector<NotificationAction>& actions) {
    ValueList maps;
    for (const auto& action : actions) {
        maps.emplace_back(action.ToDictionary());
    }
    return maps.empty() ? *this : Set("actions", std::move(maps));
}

LocalNotification& LocalNotification::SetWhenCondition(bool isLocal, std::string showPeriod) {
    _whenCondition.Set("local", isLocal);
    _whenCondition.Set("period", std::move(showPeriod));
    return Set("whenCondition", _whenCondition);
}

LocalNotification& LocalNotification::SetExpiredTime(DateTime expires) {
    if (const auto milliseconds = EpochMilliseconds(expires); milliseconds > 0) {
        _whenCondition.Set("expires", milliseconds);
    }
    return Set("whenCondition", _whenCondition);
}

LocalNotification& LocalNotification::SetBageNumber(int number) {
    _bageNumber = number;
    return *this;
}

void LocalNotification::Show() {
    NotificationManagement::ShowLocalNotification(_message, _when, _bageNumber, &_userInfo);
}

void NotificationManagement::ShowLocalNotification(std::string message) {
    ShowLocalNotification(std::move(message), Runtime::Current().Clock().UtcNow());
}

void NotificationManagement::ShowLocalNotification(std::string message, DateTime when, int, Properties* record) {
    if (message.empty()) {
        throw ArgumentException("Message is empty");
    }
    Properties empty;
    auto& filled = record ? *record : empty;
    filled.Set("when", EpochMilliseconds(when));
    // Written now, so that the caller may change its record as soon as the call returns.
    JniDispatcher::DispatchStatic(ManagerClassName, "showNotification", {message, Serializer::Serialize(filled)});
}

void NotificationManagement::ClearAllNotifications() {
    JniDispatcher::DispatchStatic(ManagerClassName, "clearAllNotifications");
}

void NotificationManagement::CancelFutureNotifications() {
    JniDispatcher::DispatchStatic(ManagerClassName, "cancelFutureNotifications");
}

MaybeText FirebaseMessaging::DeviceToken() {
    return LoadJavaClass(MessagingServiceClassName).CallStatic<MaybeText>("getToken");
}

MaybeText FirebaseMessaging::SenderId() {
    return LoadJavaClass(MessagingServiceClassName).CallStatic<MaybeText>("getSenderId");
}

MaybeText FirebaseMessaging::UserId() {
    const auto instanceId = LoadJavaClass("com.google.firebase.iid.FirebaseInstanceId");
    return instanceId.CallStatic<JavaObject>("getInstance").Call<MaybeText>("getId");
}

void FirebaseMessaging::SubscribeToTopic(const std::string& topic) {
    CallMessaging("subscribeToTopic", topic);
}

void FirebaseMessaging::UnsubscribeFromTopic(const std::string& topic) {
    CallMessaging("unsubscribeFromTopic", topic);
}

Event<const std::string&>& FirebaseMessaging::OnTokenRegistered() {
    return StateOf<PushEvents>()->TokenRegistered;
}

Event<const std::string&>& FirebaseMessaging::OnMessageReceived() {
    return StateOf<PushEvents>()->MessageReceived;
}

Event<>& FirebaseMessaging::OnMessageDeleted() {
    return StateOf<PushEvents>()->MessageDeleted;
}

void FirebaseMessaging::OnTokenRegisteredEvent(const std::string& token) {
    OnTokenRegistered().Raise(token);
}

void FirebaseMessaging::OnMessageReceivedEvent(const std::string& message) {
    OnMessageReceived().Raise(message);
}

void FirebaseMessaging::OnMessageDeletedEvent(const std::string&) {
    OnMessageDeleted().Raise();
}

}  // namespace Korvath::Device
