/*
 * Stands in for the Java plugin classes on a desktop: queries are answered from the application's
 * state and the operating system, and requests with nowhere to go are accepted or refused. Traffic
 * back to the game runs through one static field of the core class, which registration fills and
 * SendPluginMessage reads. A watcher on the input phase uses that same path to report a changed
 * screen.
 */
#include <unistd.h>

#include "device/device_info.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "host/android/stand_ins.h"

namespace Korvath::Android {
namespace {

using namespace Engine;
using Device::Properties;
using Device::Serializer::Serialize;

constexpr auto CoreUtilsClassName = "com.talvenor.nativeservices.core.CoreUtils";
constexpr auto ListenerField = "listener";

// Built afresh from the application's present state on each call. It serves both as the body of a
// configuration message and as the base of the session record, so a key added here shows up in
// both.
Properties Configuration() {
    const auto& app = App();
    const auto& safe = app.SafeArea;
    // The inset is given as a corner and a size, not as four margins: a safe area from x 40 that
    // is 1840 wide gives left 40 and width 1840.
    const Properties inset{{"left", safe.Min.x}, {"top", safe.Min.y}, {"width", safe.Size.x}, {"height", safe.Size.y}};
    const Properties display{{"width", app.ScreenSize.x},        {"height", app.ScreenSize.y},
                             {"displayWidth", app.ScreenSize.x}, {"displayHeight", app.ScreenSize.y},
                             {"density", app.ScreenDpi},         {"safeInset", inset}};
    return {{"hasQwertyKeyboard", true}, {"inMultiWindowMode", false}, {"displayMetrics", display}};
}

/// Reports a resized window as a change of configuration.
class ScreenWatcher {
    static std::tuple<Vector2, Rect, float> Screen() { return {App().ScreenSize, App().SafeArea, App().ScreenDpi}; }

    void Look() {
        // The exchange stores the present screen and hands back the previous one, so a change is
        // reported once: going from 1280 to 1920 wide sends one message, and the next frame
        // compares 1920 with 1920.
        if (std::exchange(_seen, Screen()) != Screen()) {
            SendPluginMessage("OnConfigurationChanged", Serialize(Configuration()));
        }
    }

    // Starts as the present screen, so that the first frame reports nothing by itself. It stands
    // before the subscription so that it is set before a callback can run and outlives the last
    // one.
    std::tuple<Vector2, Rect, float> _seen = Screen();
    Subscription _frames = Runtime::Current().On(Phase::Input, [this] { Look(); });
};

/// Zero where the disk cannot be asked.
std::filesystem::space_info DiskSpace() {
    const auto& folder = Runtime::Current().Settings().DataFolder;
    std::error_code error;
    // With an error code the call does not throw, and an empty folder setting means the working
    // directory.
    const auto space = std::filesystem::space(folder.empty() ? "." : folder, error);
    // On failure the library fills the record with the largest unsigned value, which would read as
    // an enormous disk, so an empty record takes its place.
    return error ? std::filesystem::space_info{} : space;
}

std::string SessionRecord() {
    auto record = Configuration();
    const auto disk = DiskSpace();
    record.Add("deviceName", "Desktop");
    record.Add("osVersion", "Linux");
    record.Add("libVersion", Device::NativeConstants::Version);
    record.Add("totalSpace", disk.capacity);
    // The space open to an ordinary process, which can be less than all the free space because
    // file systems may hold some back.
    record.Add("freeSpace", disk.available);
    return Serialize(record);
}

// The system counts in pages, the record in bytes: with pages of 4096, a total of 1000 and 250
// available give 4096000 and 1024000, and so 3072000 used.
std::string MemoryRecord() {
    const auto pageSize = sysconf(_SC_PAGESIZE);
    const auto total = sysconf(_SC_PHYS_PAGES) * pageSize;
    const auto available = sysconf(_SC_AVPHYS_PAGES) * pageSize;
    return Serialize(
        Properties{{"total", total}, {"available", available}, {"used", total - available}, {"pageSize", pageSize}});
}

/// Every value goes in as text.
JavaObject JsonToBundle(const JavaArguments& arguments) {
    // A null text gives a null object rather than an empty bundle.
    if (arguments.at(0).IsNull()) {
        return {};
    }
    const auto bundle = JavaClass("android.os.Bundle").New();
    const auto values = Device::ParseJson(arguments[0].As<std::string>());
    for (const auto& [key, value] : values.As<Properties>()) {
        // Numbers and flags lose their type here: a 5 in the JSON is stored as the text "5".
        bundle.Call("putString", key, value.ToString());
    }
    return bundle;
}

// Answers through the callback instead of a return value. The callback is taken out of the
// arguments at once, because the posted work must not rely on a reference to the caller's list.
void RefuseStoreRequest(const JavaArguments& arguments) {
    MainThread::Post([callback = arguments.at(0).As<JavaObject>()] {
        callback.Call("invoke", JavaObject::Box(R"({"Success":false,"Error":"There is no store on this device"})"));
    });
}

void DefineCoreUtils() {
    const auto findClass = [](const JavaArguments& arguments) {
        return JavaVm::FindClass(arguments.at(0).As<std::string>());
    };
    const auto runOnMainThread = [](const JavaArguments& arguments) {
        MainThread::Post([runnable = arguments.at(0).As<JavaObject>()] { runnable.Call("run"); });
    };
    // There is one slot, so a later registration replaces the earlier listener.
    const auto registerListener = [](const JavaArguments& arguments) {
        JavaVm::FindClass(CoreUtilsClassName).SetField(ListenerField, arguments.at(0));
    };
    JavaVm::DefineClass(CoreUtilsClassName, {{"getJavaClass", findClass},
                                             {"runOnVessaThread", runOnMainThread},
                                             {"registerVessaMessageListener", registerListener}})
        .SetField(ListenerField, {});
}

void DefineUtils() {
    // These methods have an answer or an effect of their own; those named in the call to Accepting
    // below do nothing.
    const JavaMethods answering{
        {"getSessionInfo", SessionRecord},
        {"getMemoryInfo", MemoryRecord},
        {"getFreeDiskSpace", [] { return static_cast<std::int64_t>(DiskSpace().available); }},
        {"getNotificationShowTime", [] { return std::int64_t{0}; }},
        {"getLaunchIntent", [] { return JavaValue(); }},
        {"setPointerIcon", [] { return true; }},
        {"setPointerCapture", [] { return true; }},
        {"jsonToBundle", JsonToBundle},
        {"requestReview", RefuseStoreRequest},
        {"requestUpdate", RefuseStoreRequest},
        {"showToast", [](const JavaArguments& arguments) { Log::Info("[Toast] " + arguments.at(0).ToString()); }},
        {"crash", [] { throw JavaException("java.lang.RuntimeException: a crash was asked for"); }},
    };
    JavaVm::DefineClass("com.talvenor.nativeservices.Utils",
                        Accepting({"showNotificationSettings", "sendEMail"}, answering));
}

}  // namespace

void DefinePluginClasses() {
    DefineCoreUtils();
    DefineUtils();
    JavaVm::DefineClass(
        "com.talvenor.nativeservices.anr.ANRController",
        Accepting({"enableWatchDog", "disableWatchDog"}, {{"causeAnr", [] { return std::int64_t{0}; }}}));
    JavaVm::DefineClass("com.talvenor.nativeservices.NotificationManager",
                        Accepting({"showNotification", "clearAllNotifications", "cancelFutureNotifications"}));
    JavaVm::DefineClass("com.talvenor.nativeservices.MessagingService",
                        {{"getToken", [] { return "desktop"; }}, {"getSenderId", [] { return "0"; }}});
    // The caller gets no link back from the call itself; the answer arrives as a message to the
    // registered listener.
    JavaVm::DefineClass("com.talvenor.nativeservices.DeepLinking",
                        {{"getDeepLink", [] { SendPluginMessage("OnDynamicLink", ""); }}});
    JavaVm::DefineClass("com.talvenor.nativeservices.tools.ShareApi",
                        Accepting({"shareText", "shareResource", "shareData"}));
    JavaVm::DefineClass("com.talvenor.input.Vibrations", Accepting({"vibrate", "cancel"}));
    // The result is not needed: the call is made for the frame subscription that the watcher
    // holds.
    Runtime::Current().Get<ScreenWatcher>();
}

void SendPluginMessage(std::string message, std::string data) {
    // Message and data are captured by value, as the work may run after this function has
    // returned.
    MainThread::Post([=] {
        // The listener is looked up when the work runs, not when the message is sent. One
        // registered in between still gets the message, and without one it is dropped silently.
        if (const auto listener = JavaClass(CoreUtilsClassName).GetStatic(ListenerField).As<JavaObject>()) {
            listener.Call("OnMessage", message, data);
        }
    });
}

}  // namespace Korvath::Android
