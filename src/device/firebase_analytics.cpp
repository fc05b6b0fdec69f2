/*
 * Passes analytics calls over JNI to the Firebase Analytics class on Android. The public functions
 * end in CallAnalyticsMethodImpl, which looks up the class and its instance anew on each call and
 * reports a platform error if either is absent. Setup calls it directly, while the others go
 * through JniDispatcher.
 */
#include "device/firebase_analytics.h"

#include "device/platform_management.h"

namespace Korvath::Device::FirebaseAnalytics {
namespace {

using Engine::JavaObject;

void CallAnalyticsMethodImpl(std::string_view method, const Engine::JavaArguments& arguments) {
    const auto analytics = PlatformManagement::LoadJavaClass("com.google.firebase.analytics.FirebaseAnalytics");
    if (!analytics) {
        return PlatformManagement::OnPlatformErrorEvent("firebase-analytics not imported");
    }
    const auto instance = analytics.CallStatic<JavaObject>("getInstance", JniDispatcher::GetAndroidContext());
    if (!instance) {
        return PlatformManagement::OnPlatformErrorEvent("Firebase analytcis not initialized");
    }
    instance.Invoke(method, arguments);
}

}  // namespace

void Setup() {
    CallAnalyticsMethodImpl("setSessionTimeoutDuration", {AnalyticsSessionTimeoutDuration});
}

void LogEvent(std::string name, const std::optional<Properties>& parameters) {
    if (name.empty()) {
        return;
    }
    // Serialized before queueing, so the task carries finished text and the caller may change its
    // properties at once. Without parameters it stays nullopt, which is still passed to
    // jsonToBundle.
    const auto json = parameters ? std::optional(Serializer::Serialize(*parameters)) : std::nullopt;
    JniDispatcher::Dispatch([=] {
        const auto bundle = PlatformManagement::UtilsClass().CallStatic<JavaObject>("jsonToBundle", json);
        CallAnalyticsMethodImpl("logEvent", {name, bundle});
    });
}

void SetUserProperty(std::string name, std::string value) {
    if (!name.empty()) {
        JniDispatcher::Dispatch([=] { CallAnalyticsMethodImpl("setUserProperty", {name, value}); });
    }
}

void SetUserId(std::string userId) {
    JniDispatcher::Dispatch([=] { CallAnalyticsMethodImpl("setUserId", {userId}); });
}

}  // namespace Korvath::Device::FirebaseAnalytics
