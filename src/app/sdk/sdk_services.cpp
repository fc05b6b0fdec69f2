/*
 * Starts the device's SDKs as storeys of the kernel, each with settings read from the scene. Those
 * that need an answer from an SDK or from the player turn its callback into a task and hold their
 * mount until it completes; the others start their SDK and return. The consent step looks up
 * `ZelkService` for the app id, so that service has to be mounted before it. Event subscriptions
 * are tied to the storey's lifetime and need no explicit unsubscribing.
 */
#include "app/sdk/sdk_services.h"

#include "app/analytics/analytics_utils.h"
#include "app/kernel/launch_settings.h"
#include "app/kernel/trace.h"
#include "device/sdk/apps_flyer.h"
#include "device/sdk/social_sdk.h"
#include "device/sdk/tallyo.h"
#include "engine/application.h"
#include "engine/scene/field.h"
#include "platform/numbers.h"

namespace Korvath::App {
namespace {

using namespace Device;

constexpr Trace AttributionLog("AppsFlyerService");

void OnConversionData(const AppsFlyerConversionData* data, bool, const std::exception_ptr& error) {
    if (error) {
        return AttributionLog.Error("onConversionDataChanged, error: {}", MessageOf(error));
    }
    // `data` is read only past the error branch. A missing campaign is logged as empty text.
    AttributionLog.Info("onConversionDataChanged success, campaign: {}, traffic type: {}, is retargeting: {}",
                        data->Campaign.value_or(""), NameOf(data->TrafficType()),
                        data->IsRetargeting ? "True" : "False");
}

}  // namespace

void ZelkService::Read(Engine::Field& data) {
    data.Read("sdkKey", _sdkKey);
    data.Read("iosAppId", _iosAppId);
    data.Read("iosAppSecret", _iosAppSecret);
    data.Read("androidAppId", _androidAppId);
    data.Read("androidAppSecret", _androidAppSecret);
}

void ZelkService::OnMount() {
    auto params = ZelkSdkParams::initWithAppId(_androidAppId, _androidAppSecret);
    params.Debug = params.CrashReportEnabled = Launch().IsDebugBuild;

    ZelkExternalSDKParams external;
    // `emplace` builds the tracker's settings inside `external` and returns a reference, so the
    // two lines below change what `initWithParams` receives.
    auto& tracker = external.VeltrackParams.emplace(ZelkVeltrackParams::initWithAppId(_sdkKey));
    tracker.ForwardMetrics = true;
    tracker.Debug = Launch().IsDebugBuild;
    ZelkSdk::getInstance().initWithParams(this, params, external);
}

void GdprService::Read(Engine::Field& data) {
    data.Read("ppLink", _ppLink);
    data.Read("tosLink", _tosLink);
    data.Require("popup", _popup);
}

Task<> GdprService::OnMountAsync(CancellationToken) {
    const auto appId = Kernel().Locate<ZelkService>().AppId();
    const TaskCompletionSource<bool> answer;
    // The callback holds its own copy of `answer`, which completes the task awaited below. The
    // mount goes no further until the SDK has called back.
    ZelkGDPR::getInstance().shouldShowGDPR(appId, true, [answer](bool isNeeded) { answer.TrySetResult(isNeeded); });

    const bool isNeeded = co_await answer.GetTask();
    if (isNeeded) {
        co_await _popup->Show(appId, _ppLink, _tosLink);
    }
    // Reached whether or not the popup was shown, and after the player's answer if it was. The id
    // is text everywhere else but a number here: "803" becomes 803.
    ZelkGDPR::getInstance().setUserHasAcceptedAgreement(false, isNeeded, Numbers::ParseInt(appId));
}

Task<> FacebookService::OnMountAsync(CancellationToken) {
    // An SDK that is already up is left as it is, so the two calls after a successful
    // initialization are skipped as well.
    if (SocialSdk::IsInitialized()) {
        co_return;
    }
    const TaskCompletionSource<> answered;
    SocialSdk::Initialize([answered] { answered.TrySetResult(); });
    co_await answered.GetTask();

    // The callback carries no result, so the state is asked for again to tell success from
    // failure.
    if (SocialSdk::IsInitialized()) {
        SocialSdk::SetAdvertiserIdCollectionEnabled(true);
        SocialSdk::ActivateApp();
    } else {
        Engine::Log::Error("Failed to initialize Facebook SDK");
    }
}

void TallyoService::Read(Engine::Field& data) {
    data.Read("releaseToken", _releaseToken);
}

void TallyoService::OnMount() {
    // `OnPause` takes the opposite of focus: when focus is lost, `hasFocus` is false, "app/pause"
    // is tracked and `OnPause(true)` follows.
    Lifetime().Retain(Engine::App().FocusChanged.Subscribe([](bool hasFocus) {
        AnalyticsUtils::TrackEvent(hasFocus ? "app/resume" : "app/pause");
        Tallyo::OnPause(!hasFocus);
    }));
    Lifetime().Retain(Engine::App().Quitting.Subscribe([] {
        AnalyticsUtils::TrackEvent("app/quit");
        Tallyo::OnPause(true);
    }));
    Tallyo::Setup(_releaseToken);
    Tallyo::AttachProperties();
    AnalyticsUtils::TrackSession();
}

void AppsFlyerService::Read(Engine::Field& data) {
    data.Read("devKey", _devKey);
    data.Read("appId", _appId);
}

void AppsFlyerService::OnMount() {
    AttributionPlugin::Initialize(_devKey, _appId);
    AttributionPlugin::Start();
    AttributionLog.Info("The attribution service was started for the app id '{}'", _appId);
    AttributionPlugin::SetCustomerUserId(AnalyticsUtils::GetDeviceKey());
    AttributionLog.Info("OnEnter: init and subscribe");
    // Retaining the subscription is what ends it with the lifetime; `OnUnmount` itself only writes
    // a log line.
    Lifetime().Retain(AppsFlyerConversionData::DataChanged().Subscribe(OnConversionData));
}

void AppsFlyerService::OnUnmount() {
    AttributionLog.Info("OnExit: unsubscribe");
}

}  // namespace Korvath::App
