/*
 * Calls the device SDK wrappers the way the app does, then checks which Java calls were recorded
 * and what came back. The fixture runs the start-up hooks, a test calls a wrapper, and StepUntil
 * steps until a recorded call or a callback shows up. Much of the work finishes after the wrapper
 * has returned, so expectations on it follow such a wait or Stop.
 */
#include "device/sdk/apps_flyer.h"
#include "device/sdk/social_sdk.h"
#include "device/sdk/tallyo.h"
#include "device/sdk/zelk.h"
#include "engine/scene/stage.h"
#include "host/android/support/device_test.h"

namespace Korvath::Device {
namespace {

using namespace Engine;
using namespace testing;

constexpr auto AnalyticsSdk = "com.tallyo.android.Tallyo";

class Sdk : public Testing::DeviceTest {
protected:
    Sdk() { RunStartUpHooks(); }
};

TEST_F(Sdk, EventsFromBeforeTheSetUpArriveInOrderAndTheLastOneSurvivesAPausedExit) {
    Properties properties{{"step", 1}};
    Tallyo::TrackEvent("first", properties);
    // The same object changes between the calls, yet the first event must still show step 1, so
    // its values are taken when it is tracked.
    properties.Set("step", 2);
    Tallyo::TrackEvent("second", properties);
    EXPECT_EQ(Tallyo::GetDeviceKey(), std::nullopt);

    Tallyo::Setup("token");
    EXPECT_EQ(Tallyo::GetDeviceKey(), "desktop-device");
    Tallyo::OnPause(true);
    // The pause must have reached Java before the quit event is tracked, which leaves only Stop to
    // get that event sent.
    StepUntil([&] { return !Calls.Of("onPause").empty(); });
    Tallyo::TrackEvent("app/quit", {});
    Stop();

    EXPECT_THAT(Calls.Texts("trackEvent"),
                ElementsAre(R"(trackEvent(first, {"step":1}))", R"(trackEvent(second, {"step":2}))",
                            "trackEvent(app/quit, {})"));
}

TEST_F(Sdk, ResumeThatOvertakesItsPauseLeavesTheWorkerRunning) {
    for (int i = 0; i < 50; ++i) {
        Tallyo::OnPause(true);
        Tallyo::OnPause(false);
    }
    Tallyo::Setup("token");
    for (std::size_t i = 1; i <= 20; ++i) {
        Tallyo::OnPause(true);
        Tallyo::OnPause(false);
        Tallyo::TrackSession();
        // A session must come through after each pair; a pause handled after its resume would stop
        // the worker and leave the count short of i.
        StepUntil([&] { return Calls.Of("trackSession").size(); }, Eq(i));
    }
    // 50 resumes from before the set-up plus 20 from the loop; none may be dropped or merged.
    EXPECT_THAT(Calls.Of("onResume"), SizeIs(70));
}

TEST_F(Sdk, FailedAnalyticsSetUpReachesItsCaller) {
    JavaVm::ReplaceMethod(AnalyticsSdk, "setup", [] { throw JavaException("no"); });
    EXPECT_THROW(Tallyo::Setup("token"), JavaException);
    EXPECT_EQ(Tallyo::GetInstanceIdentifier(), "");
}

TEST_F(Sdk, EmptyEntityAttributesAreRefused) {
    // This call fails on its empty value; the next has a usable name and value, so its complaint
    // is about the empty dictionary.
    Tallyo::AttachEntityAttributes("battle_id", "", {});
    Tallyo::AttachEntityAttributes("battle_id", "7", {});
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre(HasSubstr("name or value"), HasSubstr("properties dictionary")));
}

TEST_F(Sdk, InstallEventIsSentOncePerCampaignAcrossRuns) {
    // One run of the app. What is stored must outlast Restart, since later runs are judged by what
    // earlier ones sent.
    const auto run = [&](const std::string& conversionData) {
        Restart();
        Android::InstallDesktopClasses({.ConversionData = conversionData});
        const Testing::JavaCalls calls;
        RunStartUpHooks();
        Tallyo::Setup("token");
        AttributionPlugin::Start();
        StepUntil([] { return AppsFlyerConversionData::ConversionData() != nullptr; });
        Stop();
        EXPECT_THAT(calls.Of("attachProperties"), SizeIs(1));
        return calls.Texts("trackEvent");
    };
    EXPECT_THAT(run("{}"), ElementsAre(R"(trackEvent(af_installs, {"af_traffic_type":"organic",)"
                                       R"("af_media_source":"organic","af_campaign":"organic","af_counter":0}))"));
    // The status counts as organic in either letter case, so this campaign was already reported
    // and nothing is sent.
    EXPECT_THAT(run(R"({"af_status":"Organic","is_retargeting":"true"})"), IsEmpty());
    // A media source makes it traffic although the status says organic; the counter goes from 0 to
    // 1 and the absent campaign becomes null.
    EXPECT_THAT(run(R"({"af_status":"organic","media_source":"ads"})"),
                ElementsAre(HasSubstr(R"("traffic","af_media_source":"ads","af_campaign":null,"af_counter":1)")));
}

TEST_F(Sdk, AttributionFailureIsPassedOnAndStoresNothing) {
    std::string heard;
    const auto subscription = AppsFlyerConversionData::DataChanged().Subscribe(
        [&](const auto* data, bool, const auto& error) { heard += data ? "data" : MessageOf(error); });
    Scenes().SendMessage("AppsFlyerTrackerCallbacks", "onConversionDataFail", "offline");
    Scenes().SendMessage("AppsFlyerTrackerCallbacks", "onConversionDataSuccess", "");
    Scenes().SendMessage("AppsFlyerTrackerCallbacks", "onConversionDataSuccess", "{");

    // Only the failure is heard: the empty and the cut-off JSON notify no one, log one error
    // between them and leave the counter at -1.
    EXPECT_EQ(heard, "offline");
    EXPECT_EQ(AppsFlyerConversionData::AfCounter(), -1);
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre(HasSubstr("FormatException")));
}

struct ServerDataListener final : Component, IZelkServerDataDelegate {
    void loadServerDataDidFinished(const std::optional<std::string>& json) override { Json = json; }
    std::optional<std::string> Json;
};

TEST_F(Sdk, PublisherSdkGetsItsBundlesAndAnswersOnTheMainThread) {
    auto& listener = SceneObject::Create("Listener").Add<ServerDataListener>();
    ZelkExternalSDKParams external;
    external.VeltrackParams = ZelkVeltrackParams::initWithAppId("key");
    // Set here but absent from the bundle expected below, which names only Veltrack and Velmora.
    external.AppleGameCenterParams.emplace();
    external.VelmoraParams.emplace().ClientId = "id";
    ZelkSdk::getInstance().initWithParams(listener, ZelkSdkParams::initWithAppId("803", "hidden"), external);

    const auto arguments = Calls.Of("service").at(0).Arguments;
    EXPECT_EQ(arguments.at(4).As<JavaObject>().Call<std::string>("toString"),
              "{debug=false, testDevice=false, crashReports=false, locations=false, pushNotifications=, "
              "localPushNotifications=false, pushIcon=, pushLargeIcon=, billing=}");
    EXPECT_EQ(arguments.at(5).As<JavaObject>().Call<std::string>("toString"),
              "{Veltrack={appId=key, debug=false, enable=true}, Velmora={enable=true, clientId=id}}");

    std::optional<bool> needsConsent;
    ZelkGDPR::getInstance().shouldShowGDPR("803", true, [&](bool answer) {
        EXPECT_TRUE(MainThread::IsCurrent());
        needsConsent = answer;
    });
    // The answer must not come from inside the call; it arrives in a later step on the main
    // thread.
    EXPECT_EQ(needsConsent, std::nullopt);
    StepUntil([&] { return needsConsent.has_value(); });
    EXPECT_EQ(needsConsent, false);
    EXPECT_EQ(listener.Json, "{}");
    EXPECT_THAT(Calls.Of("trackLaunchManually"), SizeIs(1));
}

TEST(ZelkParams, TextFormsMaskSecrets) {
    // One word fills each secret, so a single search covers the joined texts; 803 stays readable
    // while the id given to Veltrack does not.
    ZelkExternalSDKParams external;
    external.VeltrackParams = ZelkVeltrackParams::initWithAppId("hidden");
    external.AppsFlyerParams.emplace().AppKey = "hidden";
    external.FlurryParams.emplace().ApplicationKey = "hidden";
    external.ChartboostParams.emplace().AppSignature = "hidden";
    external.VelmoraSupportParams.emplace().Secret = "hidden";
    EXPECT_THAT(external.ToString() + ZelkSdkParams::initWithAppId("803", "hidden").ToString(),
                AllOf(HasSubstr("803"), HasSubstr("Flurry"), Not(HasSubstr("hidden"))));
}

TEST_F(Sdk, SocialSdkCallsBackOnceItIsUp) {
    bool wasUp = false;
    EXPECT_FALSE(SocialSdk::IsInitialized());
    // The state is read inside the callback, so it must already be up when the callback runs.
    SocialSdk::Initialize([&] { wasUp = SocialSdk::IsInitialized(); });
    Step();
    EXPECT_TRUE(wasUp);
}

}  // namespace
}  // namespace Korvath::Device
