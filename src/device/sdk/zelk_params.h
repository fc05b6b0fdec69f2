/*
 * Declares the settings that the game fills in before it starts the publisher's SDK, and the
 * wrapper for the Android bundle they end up in. Each record gives its fields as a dictionary,
 * from which the base class derives the masked text for diagnostics. ZelkSdkParams holds the SDK's
 * own settings and ZelkExternalSDKParams those of the services beside it; both have a ToBundle for
 * Java. Optional records are a switch in themselves: an empty one is left out, and a set one turns
 * its service on.
 */
#pragma once

#include "device/value.h"
#include "engine/java/java_object.h"

namespace Korvath::Device {

/// An Android bundle, made empty.
class ZelkAndroidBundle {
public:
    // Creates the Java object at once, so it needs a thread that may call Java.
    ZelkAndroidBundle();

    void putString(const std::string& key, const std::string& text) const;
    void putBoolean(const std::string& key, bool value) const;
    // Nests one bundle in another, which is how each external service gets its own group of
    // settings.
    void putBundle(const std::string& key, const ZelkAndroidBundle& bundle) const;
    [[nodiscard]] const Engine::JavaObject& getNativeObject() const { return _bundle; }

private:
    // The methods above are const because they change the Java object and not this member.
    Engine::JavaObject _bundle;
};

/// Settings for the publisher's SDK. Without any of its own, a record just switches a service on.
struct ZelkParams {
    virtual ~ZelkParams() = default;

    // The keys are the names the SDK reads, not the field names. The default is empty, for records
    // that have nothing to set.
    [[nodiscard]] virtual Properties ToDictionary() const { return {}; }
    /// For diagnostics, with keys and secrets masked.
    [[nodiscard]] std::string ToString() const { return Value(ToMaskedDictionary()).ToString(); }
    // Override this when a record keeps a secret under a key that the base version does not know,
    // or when its secrets lie in nested records.
    [[nodiscard]] virtual Properties ToMaskedDictionary() const;
};

// These are merged into the flat settings of ZelkSdkParams and get no group of their own.
struct ZelkExtraOptionsAndroid final : ZelkParams {
    std::string PushNotificationsSenderId;
    bool LocalPushNotificationsEnabled = false;
    std::string PushIcon;
    std::string PushLargeIcon;
    std::string BillingType;

    [[nodiscard]] Properties ToDictionary() const override;
};

/// Never reaches the Android SDK.
struct ZelkExtraOptionsiOS final : ZelkParams {
    bool ResetBadge = false;
    bool RequestPushPermission = false;
    bool UseNotificationCenter = false;
    std::string StorePath;
    bool CheckPayments = false;
    bool ShowTrackingDialog = false;
    bool ShowTrackingExplanation = false;

    [[nodiscard]] Properties ToDictionary() const override;
};

struct ZelkVeltrackParams final : ZelkParams {
    /// The tracker's SDK key.
    std::string AppId;
    bool Debug = false;
    // Shown in the dictionary, but removed before the bundle is built for Android.
    bool ForwardMetrics = false;

    // The record has virtual functions and so cannot be built from a braced list of its fields;
    // this sets the key and leaves the switches off.
    [[nodiscard]] static ZelkVeltrackParams initWithAppId(std::string sdkKey);
    [[nodiscard]] Properties ToDictionary() const override;
    [[nodiscard]] Properties ToMaskedDictionary() const override;
};

// Its key counts as a secret and is masked by the base version, whereas the invite id stays
// readable in diagnostics.
struct ZelkAppsFlyerParams final : ZelkParams {
    std::string AppKey;
    bool Debug = false;
    bool ForwardMetrics = false;
    bool DontForwardReportedPayments = false;
    // Written after the "enable" switch in the bundle, unlike the fields above.
    std::string AppInviteOneLinkId;

    [[nodiscard]] Properties ToDictionary() const override;
};

struct ZelkFlurryParams final : ZelkParams {
    std::string ApplicationKey;
    bool Debug = false;

    [[nodiscard]] Properties ToDictionary() const override;
};

struct ZelkChartboostParams final : ZelkParams {
    std::string AppId;
    std::string AppSignature;

    [[nodiscard]] Properties ToDictionary() const override;
};

struct ZelkVelmoraSupportParams final : ZelkParams {
    std::string ProjectId;
    std::string Secret;

    [[nodiscard]] Properties ToDictionary() const override;
};

struct ZelkGoogleConversionTrackingParams final : ZelkParams {
    std::string ConversionId;
    std::string FirstRunLabel;
    std::string EffectiveRegLabel;
    std::string FirstPurchaseLabel;

    [[nodiscard]] Properties ToDictionary() const override;
};

struct ZelkSamsungBillingParams final : ZelkParams {
    std::string Mode;

    [[nodiscard]] Properties ToDictionary() const override;
};

// Can be set on any platform, but ZelkExternalSDKParams::ToBundle leaves it out.
struct ZelkAppleGameCenterParams final : ZelkParams {};

struct ZelkGooglePlayGamesParams final : ZelkParams {
    // Follows the "enable" switch in the bundle, which then comes first as this is the sole
    // setting.
    std::string ClientId;

    [[nodiscard]] Properties ToDictionary() const override;
};

struct ZelkFacebookParams final : ZelkParams {
    std::string AppId;

    [[nodiscard]] Properties ToDictionary() const override;
};

// Has no settings, so the service receives a bundle with nothing but the switch.
struct ZelkVKontakteParams final : ZelkParams {};

struct ZelkVelmoraParams final : ZelkParams {
    std::string ClientId;

    [[nodiscard]] Properties ToDictionary() const override;
};

struct ZelkAmazonParams final : ZelkParams {};

// The secret is masked in diagnostics by the base version; the id is not.
struct ZelkSdkParams final : ZelkParams {
    std::string AppId;
    std::string AppSecret;
    bool Debug = false;
    bool TestDevice = false;
    bool CrashReportEnabled = false;
    bool LocationTrackingEnabled = false;
    // Set from the start, but ToDictionary does not read it.
    std::optional<ZelkExtraOptionsiOS> IOSExtraOptions{std::in_place};
    // Set from the start, so its keys are sent with their defaults. Resetting it removes all five
    // of them from the bundle.
    std::optional<ZelkExtraOptionsAndroid> AndroidExtraOptions{std::in_place};

    [[nodiscard]] static ZelkSdkParams initWithAppId(std::string appId, std::string appSecret);
    [[nodiscard]] Properties ToDictionary() const override;
    /// Without the id and the secret, which travel beside it.
    [[nodiscard]] ZelkAndroidBundle ToBundle() const;
};

/// The other services that the publisher's SDK is to start.
struct ZelkExternalSDKParams final : ZelkParams {
    // Every service starts unset, so a game names just the ones it wants. A field added here also
    // needs its line in Collect, which gives it the name the SDK knows.
    std::optional<ZelkVeltrackParams> VeltrackParams;
    std::optional<ZelkAppsFlyerParams> AppsFlyerParams;
    std::optional<ZelkFlurryParams> FlurryParams;
    std::optional<ZelkChartboostParams> ChartboostParams;
    std::optional<ZelkVelmoraSupportParams> VelmoraSupportParams;
    std::optional<ZelkGoogleConversionTrackingParams> GoogleConversionTrackingParams;
    std::optional<ZelkSamsungBillingParams> SamsungBillingParams;
    std::optional<ZelkAppleGameCenterParams> AppleGameCenterParams;
    std::optional<ZelkGooglePlayGamesParams> GooglePlayGamesParams;
    std::optional<ZelkFacebookParams> FacebookParams;
    std::optional<ZelkVKontakteParams> VKontakteParams;
    std::optional<ZelkVelmoraParams> VelmoraParams;
    std::optional<ZelkAmazonParams> AmazonParams;

    // The result is nested, with service names outside and the settings of each inside.
    [[nodiscard]] Properties ToDictionary() const override;
    [[nodiscard]] Properties ToMaskedDictionary() const override;
    // Built from the plain dictionary, because the SDK needs the real keys.
    [[nodiscard]] ZelkAndroidBundle ToBundle() const;

private:
    /// Each record that is set, in the given form, under the name of its service.
    [[nodiscard]] Properties Collect(Properties (ZelkParams::*form)() const) const;
};

}  // namespace Korvath::Device
