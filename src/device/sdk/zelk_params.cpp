/*
 * Turns the settings records into dictionaries and then into the Android bundles that the SDK
 * takes. A record lists its fields under the SDK's key names in ToDictionary, and the bundles and
 * the masked diagnostics are both derived from that list. The SDK's own settings become one flat
 * bundle, while the external services become a bundle of bundles, one for each service that is
 * set. Key names and their order matter, since masking, removal and the "enable" switch all work
 * by key.
 */
#include "device/sdk/zelk_params.h"

namespace Korvath::Device {
namespace {

constexpr auto Mask = "***";

// Writes one service's settings and exactly one "enable". For AppsFlyer the order is app_key,
// debug, forwardMetrics, dontForwardReportedPayments, enable, appInviteOneLinkID; for a service
// with no settings, "enable" alone.
ZelkAndroidBundle ServiceBundle(const Properties& settings) {
    // The switch follows the settings, except for these two, which follow it.
    const auto followsSwitch = [](const std::string& key) { return key == "appInviteOneLinkID" || key == "clientId"; };
    const ZelkAndroidBundle bundle;
    bool isEnabled = false;
    for (const auto& [key, value] : settings) {
        // The key is tested first, so the flag changes only at a key that follows the switch. The
        // exchange then lets the first such key write it and keeps a second from repeating it.
        if (followsSwitch(key) && !std::exchange(isEnabled, true)) {
            bundle.putString("enable", "true");
        }
        // Booleans go as text here too, unlike in ZelkSdkParams::ToBundle.
        bundle.putString(key, value.ToString());
    }
    // Reached with the flag unset when no key had to follow the switch, so it comes last.
    if (!isEnabled) {
        bundle.putString("enable", "true");
    }
    return bundle;
}

}  // namespace

ZelkAndroidBundle::ZelkAndroidBundle() : _bundle(Engine::JavaClass("android.os.Bundle").New()) {}

// Const although the Java bundle changes, because only the reference to it is a member.
void ZelkAndroidBundle::putString(const std::string& key, const std::string& text) const {
    _bundle.Call("putString", key, text);
}

void ZelkAndroidBundle::putBoolean(const std::string& key, bool value) const {
    _bundle.Call("putBoolean", key, value);
}

void ZelkAndroidBundle::putBundle(const std::string& key, const ZelkAndroidBundle& bundle) const {
    _bundle.Call("putBundle", key, bundle._bundle);
}

Properties ZelkParams::ToMaskedDictionary() const {
    auto settings = ToDictionary();
    // Masks by exact key and only at the top level. A record whose secret has another name must be
    // added here or override this method, or ToString will show it in plain text. A key that is
    // present is masked even when its value is empty.
    for (const char* key : {"appSecret", "app_key", "applicationKey", "appSignature", "secret"}) {
        if (auto* secret = settings.Find(key)) {
            *secret = Mask;
        }
    }
    return settings;
}

Properties ZelkExtraOptionsAndroid::ToDictionary() const {
    return {{"pushNotifications", PushNotificationsSenderId},
            {"localPushNotifications", LocalPushNotificationsEnabled},
            {"pushIcon", PushIcon},
            {"pushLargeIcon", PushLargeIcon},
            {"billing", BillingType}};
}

Properties ZelkExtraOptionsiOS::ToDictionary() const {
    return {{"resetBadge", ResetBadge},
            {"requestPushPermission", RequestPushPermission},
            {"useNotificationCenter", UseNotificationCenter},
            {"storePath", StorePath},
            {"checkPayments", CheckPayments},
            {"showTrackingDialog", ShowTrackingDialog},
            {"showTrackingExplanation", ShowTrackingExplanation}};
}

Properties ZelkVeltrackParams::ToDictionary() const {
    return {{"appId", AppId}, {"debug", Debug}, {"forwardMetrics", ForwardMetrics}};
}

// The invite key has to stay last, since ServiceBundle writes "enable" just before it.
Properties ZelkAppsFlyerParams::ToDictionary() const {
    return {{"app_key", AppKey},
            {"debug", Debug},
            {"forwardMetrics", ForwardMetrics},
            {"dontForwardReportedPayments", DontForwardReportedPayments},
            {"appInviteOneLinkID", AppInviteOneLinkId}};
}

Properties ZelkFlurryParams::ToDictionary() const {
    return {{"applicationKey", ApplicationKey}, {"debug", Debug}};
}

Properties ZelkChartboostParams::ToDictionary() const {
    return {{"appId", AppId}, {"appSignature", AppSignature}};
}

Properties ZelkVelmoraSupportParams::ToDictionary() const {
    return {{"projectId", ProjectId}, {"secret", Secret}};
}

Properties ZelkGoogleConversionTrackingParams::ToDictionary() const {
    return {{"conversionId", ConversionId},
            {"firstRunLabel", FirstRunLabel},
            {"effectiveRegLabel", EffectiveRegLabel},
            {"firstPurchaseLabel", FirstPurchaseLabel}};
}

Properties ZelkSamsungBillingParams::ToDictionary() const {
    return {{"mode", Mode}};
}

Properties ZelkGooglePlayGamesParams::ToDictionary() const {
    return {{"clientId", ClientId}};
}

Properties ZelkFacebookParams::ToDictionary() const {
    return {{"appId", AppId}};
}

Properties ZelkVelmoraParams::ToDictionary() const {
    return {{"clientId", ClientId}};
}

ZelkVeltrackParams ZelkVeltrackParams::initWithAppId(std::string sdkKey) {
    ZelkVeltrackParams params;
    params.AppId = std::move(sdkKey);
    return params;
}

Properties ZelkVeltrackParams::ToMaskedDictionary() const {
    auto settings = ToDictionary();
    // The base list leaves "appId" readable, as it is no secret for the other services. Here it
    // holds the SDK key, so it is masked as well.
    settings.Set("appId", Mask);
    return settings;
}

ZelkSdkParams ZelkSdkParams::initWithAppId(std::string appId, std::string appSecret) {
    ZelkSdkParams params;
    params.AppId = std::move(appId);
    params.AppSecret = std::move(appSecret);
    return params;
}

// The iOS options are left out, so setting them has no effect on the result.
Properties ZelkSdkParams::ToDictionary() const {
    Properties settings{{"appId", AppId},
                        {"appSecret", AppSecret},
                        {"debug", Debug},
                        {"testDevice", TestDevice},
                        {"crashReports", CrashReportEnabled},
                        {"locations", LocationTrackingEnabled}};
    if (AndroidExtraOptions) {
        for (const auto& [key, value] : AndroidExtraOptions->ToDictionary()) {
            // The extra options share one level with the settings above, so their keys must stay
            // distinct from those.
            settings.Add(key, value);
        }
    }
    return settings;
}

ZelkAndroidBundle ZelkSdkParams::ToBundle() const {
    auto settings = ToDictionary();
    // Both are passed to the SDK as separate arguments, so they are taken out of this copy.
    settings.Remove("appId");
    settings.Remove("appSecret");
    const ZelkAndroidBundle bundle;
    for (const auto& [key, value] : settings) {
        // Booleans keep their type: "debug" arrives as a Java boolean, while "billing" arrives as
        // text.
        value.If<bool>() ? bundle.putBoolean(key, value.As<bool>()) : bundle.putString(key, value.ToString());
    }
    return bundle;
}

// Calling through the base class pointer still reaches each record's own override, so one list of
// services serves both the plain and the masked form. A new service has to be added to this list
// to be sent or shown.
Properties ZelkExternalSDKParams::Collect(Properties (ZelkParams::*form)() const) const {
    Properties services;
    const auto add = [&](const char* name, const auto& params) {
        // Being set is what counts, not having settings: a set Amazon record adds an empty
        // dictionary, which later switches the service on.
        if (params) {
            services.Add(name, (*params.*form)());
        }
    };
    add("Veltrack", VeltrackParams);
    add("AppsFlyer", AppsFlyerParams);
    add("Flurry", FlurryParams);
    add("Chartboost", ChartboostParams);
    add("VelmoraSupport", VelmoraSupportParams);
    add("GoogleConversion", GoogleConversionTrackingParams);
    add("SamsungBilling", SamsungBillingParams);
    add("AppleGameCenter", AppleGameCenterParams);
    add("GoogleGames", GooglePlayGamesParams);
    add("Facebook", FacebookParams);
    add("VKontakte", VKontakteParams);
    add("Velmora", VelmoraParams);
    add("Amazon", AmazonParams);
    return services;
}

Properties ZelkExternalSDKParams::ToDictionary() const {
    return Collect(&ZelkParams::ToDictionary);
}

Properties ZelkExternalSDKParams::ToMaskedDictionary() const {
    // Masking happens inside each record. The inherited version looks only at the top level, where
    // the keys are service names, and would leave the nested secrets readable.
    return Collect(&ZelkParams::ToMaskedDictionary);
}

ZelkAndroidBundle ZelkExternalSDKParams::ToBundle() const {
    auto services = ToDictionary();
    // Game Center is an Apple service, so it is kept out of the Android bundle.
    services.Remove("AppleGameCenter");
    const ZelkAndroidBundle bundle;
    for (const auto& [name, service] : services) {
        // A copy, so the removal below leaves the collected dictionary as it was.
        auto settings = service.As<Properties>();
        if (name == "Veltrack") {
            // Dropped for Veltrack only; AppsFlyer has a setting of the same name, which is sent.
            settings.Remove("forwardMetrics");
        }
        bundle.putBundle(name, ServiceBundle(settings));
    }
    return bundle;
}

}  // namespace Korvath::Device
