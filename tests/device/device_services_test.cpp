/*
 * Drives the device services against a scripted Java side: Answer sets what a Java method returns,
 * Deliver sends a message as the native plugin would, and Calls records what was invoked. Work for
 * Java is queued to a worker thread, so tests call Drain before they read the recorded calls, and
 * Step where an answer has to come back to the main thread. Expected errors are taken from Logged
 * and compared. Answers that start-up reads must be set before RunStartUpHooks.
 */
#include "device/crashlytics.h"
#include "device/firebase_analytics.h"
#include "device/notifications.h"
#include "device/platform_management.h"
#include "device/safe_area_behaviour.h"
#include "device/sharing.h"
#include "engine/application.h"
#include "engine/java/java_thread.h"
#include "engine/ui/support/ui_driver.h"
#include "host/android/support/device_test.h"

namespace Korvath::Device {
namespace {

using namespace Engine;
using namespace PlatformManagement;
using namespace testing;
using DeviceServices = Testing::DeviceTest;

TEST(Json, IsWrittenCompactlyInAsciiAndReadWithinBounds) {
    // NAN has no JSON form and becomes null, the float 0.1f keeps its short form, and a character
    // beyond 16 bits is written as a surrogate pair.
    EXPECT_EQ(Serializer::Serialize(Properties{{"list", ValueList{1, 0.1f, 'c', nullptr, NAN}},
                                               {"map", Properties{{"on", true}}},
                                               {"text", "\"\n\u00e9\U0001F916"}}),
              R"({"list":[1,0.1,"c",null,null],"map":{"on":true},"text":"\"\n\u00e9\ud83e\udd16"})");
    // The brackets balance, so the nesting depth alone is the reason for refusal. Recursion
    // without a limit could exhaust the stack here.
    EXPECT_THROW((void)ParseJson(std::string(100'000, '[') + std::string(100'000, ']')), FormatException);
}

TEST_F(DeviceServices, ActionsFromThreeThreadsRunOnTheWorkerAndSurviveAThrow) {
    RunStartUpHooks();
    int count = 0;
    JniDispatcher::Dispatch([] { throw JavaException("broken"); });
    {
        // Leaving this block joins the three threads, so all 300 actions are queued before the
        // test goes on.
        std::vector<std::jthread> callers;
        for (int i = 0; i < 3; ++i) {
            callers.emplace_back([&] {
                for (int j = 0; j < 100; ++j) {
                    // The plain int needs no lock because a single worker runs the actions. Each
                    // adds 1 only on the thread of that name, so a total of 300 proves both the
                    // count and the thread.
                    JniDispatcher::Dispatch([&] { count += JavaThread::CurrentName() == "Native Services JNI"; });
                }
            });
        }
    }
    bool isBack = false;
    JniDispatcher::DispatchOnUi([&] { JniDispatcher::DispatchOnVessa([&] { isBack = MainThread::IsCurrent(); }); });
    StepUntil([&] { return isBack; });

    EXPECT_EQ(count, 300);
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre(HasSubstr("broken")));
}

TEST_F(DeviceServices, BadLinkAndOldPluginAreReportedAndStartUpGoesOn) {
    // Start-up reads this answer, so it has to be set first. The types are deliberately mixed: the
    // number 13 is read as text and the text "42" as a number.
    Answer(UtilsClassName, "getSessionInfo",
           R"({"deepLink":"no link","osVersion":13,"freeSpace":"42","displayMetrics":{"width":1080,"height":2340}})");
    RunStartUpHooks();
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre(StartsWith("Deep link failed"), EndsWith("3.18.4 and 0.0.0")));
    EXPECT_EQ(CurrentDevice().OsVersion, "13");
    EXPECT_EQ(CurrentDevice().DiskFree, 42);
    // The larger side counts as the width, although the JSON gives 2340 as the height.
    EXPECT_EQ(CurrentDevice().DisplayMetrics.Width(), 2340);

    Deliver("OnNetworkChanged", "wifi");
    EXPECT_EQ(CurrentDevice().NetworkType, "wifi");
    // The refused registration leaves the existing handler in place, as the delivery of "OnError"
    // below shows.
    EXPECT_THAT([] { MessageRouter::Register("OnError", {}); },
                ThrowsMessage<Exception>("Message delegate for OnError already registered"));
    Deliver("OnError", "no signal");
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre("no signal"));
}

TEST_F(DeviceServices, ConfigurationChangeMovesSafeAreaAnchorsWhileEnabled) {
    RunStartUpHooks();
    RegisterDeviceTypes();
    // The JSON names the component, so RegisterDeviceTypes has to come before Show.
    auto& safe = *Testing::UiDriver(*this).Show(R"({"SafeAreaBehaviour": {}})").Get<SafeAreaBehaviour>();

    App().SafeArea = {{0.25f, 0}, {0.5f, 0.75f}};
    Step();
    EXPECT_EQ(safe.Transform().AnchorMin(), Vector2(0.25f, 0));
    // The upper anchor is position plus size: 0.25 + 0.5 = 0.75 across and 0 + 0.75 up.
    EXPECT_EQ(safe.Transform().AnchorMax(), Vector2(0.75f, 0.75f));
    // The same area in pixels of a 1280 by 720 screen: 0.25 * 1280 = 320, 0.5 * 1280 = 640 and
    // 0.75 * 720 = 540.
    EXPECT_EQ(CurrentDevice().DisplayMetrics.SafeArea(), (Rect{{320, 0}, {640, 540}}));

    Step(2);
    // Disabling comes before the new area is set, so the anchors must keep their old values.
    safe.SetEnabled(false);
    App().SafeArea = {{0, 0}, {1, 1}};
    Step(2);
    EXPECT_EQ(safe.Transform().AnchorMin(), Vector2(0.25f, 0));
}

TEST_F(DeviceServices, QuickHideAndShowEndsVisibleAndARefusalCanBeRetried) {
    RunStartUpHooks();
    auto& cursor = CurrentDevice().Cursor;
    std::atomic<bool> isHeld = true;
    // This action blocks the worker until isHeld is cleared, so the three requests below pile up
    // behind it. The flag is atomic because two threads use it.
    JniDispatcher::Dispatch([&] { EXPECT_TRUE(Testing::Eventually([&] { return !isHeld; })); });
    cursor.SetVisible(false);
    cursor.SetVisible(true);
    cursor.SetVisible(true);
    isHeld = false;
    Drain();
    // The second request to show repeats the state already asked for, so it causes no third call.
    EXPECT_THAT(Calls.Texts("setPointerIcon"), ElementsAre("setPointerIcon(0)", "setPointerIcon(1000)"));
    EXPECT_TRUE(cursor.Visible());

    // Locked follows the plugin's answer, not the request. After a refusal the same request must
    // be sent again rather than skipped as a repeat.
    for (const bool isAccepted : {false, true}) {
        Answer(UtilsClassName, "setPointerCapture", isAccepted);
        cursor.SetLocked(true);
        Drain();
        EXPECT_EQ(cursor.Locked(), isAccepted);
    }
}

TEST_F(DeviceServices, EarlyDeepLinkReachesOnlyTheFirstSubscriber) {
    RunStartUpHooks();
    // Nobody listens yet, so the link is held. The first subscriber receives it on subscribing,
    // and the second finds nothing left.
    Deliver("OnDynamicLink", R"({"link":"korvath://hangar/1"})");
    std::vector<std::string> heard;
    const auto listen = [&](std::string name) {
        return CurrentSession().SubscribeToDeepLinkReceived(
            [&, name](const auto& link) { heard.push_back(name + link.Path); });
    };
    const auto first = listen("first");
    const auto second = listen("second");
    // This repeats the link already handled, so neither subscriber hears it again.
    Deliver("OnDynamicLink", R"({"link":"korvath://hangar/1"})");
    Deliver("OnDynamicLink", R"({"link":"korvath://hangar/2"})");
    Deliver("OnDynamicLink", "{}");

    EXPECT_THAT(heard, ElementsAre("first/1", "first/2", "second/2"));
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre("Deep link failed: DataFormatException"));
}

TEST_F(DeviceServices, LaunchIsClassifiedByItsExtras) {
    // Extras form one flat list in which keys and values alternate.
    const auto launch = [](const JavaArguments& values) {
        std::vector<JavaObject> extras;
        std::ranges::transform(values, std::back_inserter(extras), JavaObject::Box);
        Answer(UtilsClassName, "getLaunchIntent", extras);
        return GetLaunchSource();
    };
    EXPECT_EQ(GetLaunchOptions(), std::nullopt);
    // An empty key and a last key without a value must do no harm.
    EXPECT_EQ(launch({"action", "app.SHORTCUTS.Battle", "", 1, "odd"}), LaunchSource::Default);
    EXPECT_EQ(launch({"action", "app.shortcuts.Battle", "int", 1, "long", std::int64_t{2}, "bad", "{]}"}),
              LaunchSource::FromShortcut);
    // A 64-bit number is kept as text, malformed JSON stays a plain string, and the shortcut's id
    // is the lower-cased end of the action.
    EXPECT_EQ(Value(GetLaunchOptions()).ToString(),
              R"({"int":1,"long":"2","bad":"{]}","shortcutData":{"id":"battle"}})");
    // Notification data outranks the launch URI when both are present, yet the URI stays readable.
    EXPECT_EQ(launch({"launchUri", "korvath://hangar", "notificationData", R"({"gift":5,"note":null})"}),
              LaunchSource::FromPush);
    EXPECT_EQ(GetLaunchPushParam("gift"), "5");
    // A null value reads as an empty string, which keeps it apart from a missing key, read as
    // nullopt.
    EXPECT_EQ(GetLaunchPushParam("note"), "");
    EXPECT_EQ(GetLaunchPushParam("sender"), std::nullopt);
    EXPECT_EQ(GetLaunchUri().value().Host, "hangar");
}

TEST_F(DeviceServices, LoggedExceptionArrivesWithItsFramesAndLeaksNoHandle) {
    RunStartUpHooks();
    Calls.Clear();
    // Recorded calls hold Java handles as arguments, so they are cleared before this count and
    // again before the comparison.
    const int liveObjects = JavaObject::LiveCount();
    Log::Write({.Type = LogType::Exception,
                .Text = "IOException: disk: full",
                .StackTrace = "Game.Hangar.Save () (at hangar.cpp:12)\n\nGame.Run (int) (at <filename unknown>:7)"});
    Drain();
    {
        // This block limits the life of the handles fetched for inspection, which would otherwise
        // raise the final count.
        const auto exception = Calls.Of("recordException").at(0).Arguments.at(0).As<JavaObject>();
        // The text is split at the first colon only, so "disk: full" stays whole.
        EXPECT_EQ(exception.Call<std::string>("getMessage"), "IOException : disk: full");
        std::vector<std::string> frames;
        for (const auto& frame : exception.Call<std::vector<JavaObject>>("getStackTrace")) {
            frames.push_back(frame.Call<std::string>("toString"));
        }
        // The blank line is skipped. A frame whose file is unknown takes its class name as the
        // file and 0 as the line, so the 7 is dropped.
        EXPECT_THAT(frames, ElementsAre("Game.Hangar.Save(hangar.cpp:12)", "Game.Run(Game:0)"));
    }
    Calls.Clear();
    EXPECT_EQ(JavaObject::LiveCount(), liveObjects);
    EXPECT_THAT(Logged.TakeErrors(), SizeIs(1));
    EXPECT_THAT(Crashlytics::ParseStackTraceString("no frame\nGame.Run ()"), IsEmpty());
}

TEST_F(DeviceServices, CrashReporterDoesNotReportItsOwnFailure) {
    RunStartUpHooks();
    JavaVm::ReplaceMethod("com.google.firebase.crashlytics.FirebaseCrashlytics", "recordException",
                          [] { throw JavaException("down"); });
    Crashlytics::ThrowNonFatal(Common::Failure("odd"));
    Drain();
    // The first Drain runs the report, which fails and logs an error. A report of that error would
    // be queued behind it and show up in this second Drain.
    Drain();
    EXPECT_THAT(Calls.Texts("StackTraceElement"), ElementsAre(HasSubstr("TestBody, ")));
    EXPECT_THAT(Calls.Of("recordException"), SizeIs(1));
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre(HasSubstr("down")));
}

TEST_F(DeviceServices, QueuedRequestsReachThePluginUnlessTheyAreEmpty) {
    RunStartUpHooks();
    // The expiry of 0 and the missing link leave traces below: no expiry is written, and the
    // action falls back to VIEW.
    LocalNotification("Ready", DateTime::FromUnixMilliseconds(1500))
        .SetLayout({{"a", "b"}}, "small")
        .SetActions({NotificationAction().SetTitle("Open")})
        .SetExpiredTime(DateTime::FromUnixMilliseconds(0))
        .Show();
    EXPECT_THROW(NotificationManagement::ShowLocalNotification(""), ArgumentException);
    Properties record{{"title", "Won"}};
    // The record is passed by pointer and changed in place: it gains "when" with the requested
    // time.
    NotificationManagement::ShowLocalNotification("Again", DateTime::FromUnixMilliseconds(2500), 0, &record);
    EXPECT_EQ(Value(record).ToString(), R"({"title":"Won","when":2500})");
    EXPECT_TRUE(ShareApi::ShareData({1, 2}, "image/png", "Won"));
    // An empty body is refused at once with false, and the empty event name below is dropped, so
    // neither reaches Java.
    EXPECT_FALSE(ShareApi::SendEmail("a@example.com", "Hello", ""));
    FirebaseAnalytics::LogEvent("");
    FirebaseAnalytics::LogEvent(FirebaseAnalytics::Event::LevelUp);
    Drain();
    EXPECT_THAT(Calls.Texts("showNotification"),
                ElementsAre(R"(showNotification(Ready, {"layout":"small","layout_args":{"a":"b"},"actions":[{"action":)"
                            R"("android.intent.action.VIEW","title":"Open"}],"whenCondition":{},"when":1500}))",
                            R"(showNotification(Again, {"title":"Won","when":2500}))"));
    EXPECT_THAT(Calls.Texts("ShareApi"), ElementsAre("shareData([1, 2], image/png, Won)"));
    EXPECT_THAT(Calls.Texts("logEvent"), ElementsAre("logEvent(level_up, null)"));

    // The class is removed only after the Drain above, so the queued event could still use it.
    JavaVm::RemoveClass("com.google.firebase.analytics.FirebaseAnalytics");
    FirebaseAnalytics::SetUserId("7");
    Drain();
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre("firebase-analytics not imported"));
}

TEST_F(DeviceServices, StoreAnswerWithoutAStatusIsAFailure) {
    std::vector<std::string> answers;
    StoreManagement::RequestReview(
        [&](bool success, auto error) { answers.push_back(success ? "yes" : MessageOf(error)); });
    const auto callback = Calls.Of("requestReview").at(0).Arguments.at(0).As<JavaObject>();
    // An invocation without an argument carries no status and must count as a failure with a
    // default message.
    callback.Call("invoke");
    callback.Call("invoke", JavaObject::Box(R"({"success":true})"));
    Step();
    EXPECT_THAT(answers, ElementsAre("Unknown error", "yes", HasSubstr("no store")));
}

TEST_F(DeviceServices, ResultWithoutAnErrorSucceedsAndAOneShotHandleIsReleased) {
    int result = 0;
    // Success is judged by the absence of an error, so the false flag does not stop the result 5
    // from arriving.
    JavaCallback::FromAction(NativeResultOf<int>::FromActions([&](int value) { result = value; }, {}))
        .Call("invoke", JavaObject::Box(R"({"Success":false,"result":5})"));
    EXPECT_EQ(result, 5);

    const auto handle = PtrInvocation::ActionToIntPtr(std::function([&](int value) { result = value; }));
    PtrInvocation::IntPtrToActionOne<int>(handle)(6);
    EXPECT_EQ(result, 6);
    // Converting through IntPtrToActionOne and invoking the action used up the handle, so a second
    // conversion must throw.
    EXPECT_THROW((void)PtrInvocation::IntPtrToAction<int>(handle), InvalidOperationException);
}

struct Receiver final : Component {
    // The name is copied into a string because the view need not outlive the call. The message
    // counts as handled when its name is not empty.
    bool OnMessage(std::string_view method, std::string_view) override { return !(Heard = method).empty(); }
    std::string Heard;
};

TEST_F(DeviceServices, NativeDialogThatNobodySeesIsDeclined) {
    auto& receiver = SceneObject::Create("DialogConfirm").Add<Receiver>();
    JavaClass("com.talvenor.NativeDialog.Bridge").CallStatic("ShowDialogConfirm", "Leave", "Sure?", "Yes", "No");
    // No one can press a button, so the answer is expected within one frame, as a refusal.
    Step();
    EXPECT_EQ(receiver.Heard, "OnNegativeCallback");
}

}  // namespace
}  // namespace Korvath::Device
