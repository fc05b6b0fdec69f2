#include "device/platform_management.h"

#include <fmt/core.h>

#include "device/firebase_analytics.h"
#include "device/notifications.h"
#include "engine/java/java_vm.h"
#include "engine/process_state.h"

namespace Korvath::Device::PlatformManagement {
namespace {

using namespace Engine;

constexpr auto AnrControllerClassName = "com.talvenor.nativeservices.anr.ANRController";

struct Records final : ProcessState {
    DeviceInfo Device;
    SessionInfo Session;
};

/// Apart from the records, which only the main thread can make.
struct Events final : ProcessState {
    Event<const std::string&> NetworkStateChanged;
    Event<const std::string&> PlatformError;
    Event<const DeviceInfo&> DeviceConfigurationChanged;
    Event<> MemoryWarning;
};

template <typename T>
T ValueOr(const Properties& record, const char* key, T fallback) {
    const auto* value = record.Find(key);
    return value ? value->As<T>() : fallback;
}

std::string TextOr(const Properties& record, const char* key, const char* fallback) {
    const auto* value = record.Find(key);
    return value ? value->ToString() : fallback;
}

void ReadConfiguration(const Properties& record, DeviceInfo& device) {
    device.InMultiWindowMode = ValueOr(record, "inMultiWindowMode", false);
    device.HasQwertyKeyboard = ValueOr(record, "hasQwertyKeyboard", false);
    if (const auto* display = record.Find("displayMetrics")) {
        device.DisplayMetrics.ParseDisplayData(*display);
    }
    device.IsSamsungDex = IsSamsungDex();
}

void ReadDevice(Properties record, DeviceInfo& device) {
    device.DeviceName = TextOr(record, "deviceName", "");
    device.OsVersion = TextOr(record, "osVersion", "Unknown");
    device.NetworkOperator = TextOr(record, "networkOperator", "Unknown");
    device.NetworkType = TextOr(record, "networkType", "unknown");
    device.DisplayMetrics = {};
    ReadConfiguration(record, device);
    device.SupportsAlternateIcons = ValueOr(record, "supportsAlternateIcons", false);
    device.DiskFree = record["freeSpace"].ToLong();
    device.DiskTotal = record["totalSpace"].ToLong();
    device.Cursor = CursorData(true, ValueOr(record, "pointerCaptured", false));
}

void ReadSession(const Properties& record, SessionInfo& session) {
    session.StartTime = ValueOr(record, "startTime", SessionInfo::FileTimeNow());
    session.VessaLoadingTime = ValueOr<std::int64_t>(record, "lifeTime", 0);
    session.LibraryVersion = TextOr(record, "libVersion", "0.0.0");
    if (const auto text = TextOr(record, "deepLink", ""); !text.empty()) {
        const auto link = Common::Uri::TryParse(text);
        link ? session.SetDeepLink(link) : OnPlatformErrorEvent("Deep link failed: the link is not a valid URI");
    }
}

}  // namespace

void InternalInitialize() {
    const auto utils = UtilsClass();
    JavaClass("com.google.firebase.FirebaseApp").CallStatic("initializeApp", JavaVm::CurrentActivity());

    const auto text = utils.CallStatic<std::optional<std::string>>("getSessionInfo");
    const auto record = ParseJson(text.value_or("{}")).As<Properties>();
    ReadDevice(record, CurrentDevice());
    ReadSession(record, CurrentSession());
    if (const auto& version = CurrentSession().LibraryVersion; version != NativeConstants::Version) {
        OnPlatformErrorEvent(
            fmt::format("Plugin and native versions doesn't equals: {} and {}", NativeConstants::Version, version));
    }

    FirebaseAnalytics::Setup();
    MessageRouter::Register({
        {"OnMessage", FirebaseMessaging::OnMessageReceivedEvent},
        {"OnRegistered", FirebaseMessaging::OnTokenRegisteredEvent},
        {"OnDeleteMessages", FirebaseMessaging::OnMessageDeletedEvent},
        {"OnError", OnPlatformErrorEvent},
        {"OnNetworkChanged", OnNetworkStateChangedEvent},
        {"OnConfigurationChanged", OnConfigurationChangedEvent},
        {"OnDynamicLink", [](const std::string& data) { CurrentSession().DynamicLinkReceived(data); }},
        {"OnMemoryWarning", OnMemoryWarningEvent},
    });
}

DeviceInfo& CurrentDevice() {
    return StateOf<Records>()->Device;
}

SessionInfo& CurrentSession() {
    return StateOf<Records>()->Session;
}

JavaClass UtilsClass() {
    return JavaClass(UtilsClassName);
}

Event<const std::string&>& OnNetworkStateChanged() {
    return StateOf<Events>()->NetworkStateChanged;
}

Event<const std::string&>& OnPlatformError() {
    return StateOf<Events>()->PlatformError;
}

Event<const DeviceInfo&>& OnDeviceConfigurationChanged() {
    return StateOf<Events>()->DeviceConfigurationChanged;
}

Event<>& OnMemoryWarning() {
    return StateOf<Events>()->MemoryWarning;
}

void OnPlatformErrorEvent(const std::string& message) {
    Log::Error(message);
    OnPlatformError().Raise(message);
}

void OnNetworkStateChangedEvent(const std::string& networkType) {
    CurrentDevice().NetworkType = networkType;
    OnNetworkStateChanged().Raise(networkType);
}

void OnMemoryWarningEvent(const std::string&) {
    OnMemoryWarning().Raise();
}

void OnConfigurationChangedEvent(const std::string& data) {
    const auto record = ParseJson(data);
    if (record.IsNull()) {
        return OnPlatformErrorEvent("Failed to deserialize configuration data");
    }
    ReadConfiguration(record.As<Properties>(), CurrentDevice());
    OnDeviceConfigurationChanged().Raise(CurrentDevice());
}

void ShowToast(std::string message) {
    JniDispatcher::DispatchStatic(UtilsClassName, "showToast", {std::move(message)});
}

void EnableAnrWatchDog(bool enable) {
    JniDispatcher::DispatchStatic(AnrControllerClassName, enable ? "enableWatchDog" : "disableWatchDog");
}

void CauseFatal() {
    JniDispatcher::DispatchStatic(UtilsClassName, "crash");
}

void ShowNotificationSettings() {
    JniDispatcher::DispatchStatic(UtilsClassName, "showNotificationSettings");
}

std::int64_t CauseAnr() {
    return LoadJavaClass(AnrControllerClassName).CallStatic<std::int64_t>("causeAnr");
}

std::int64_t GetFreeDiskSpace() {
    return UtilsClass().CallStatic<std::int64_t>("getFreeDiskSpace");
}

std::int64_t NotificationShownMilliseconds() {
    return UtilsClass().CallStatic<std::int64_t>("getNotificationShowTime");
}

bool IsSamsungDex() {
    try {
        const auto configuration =
            JavaVm::CurrentActivity().Call<JavaObject>("getResources").Call<JavaObject>("getConfiguration");
        const int enabled = configuration.Call<JavaObject>("getClass").GetField("SEM_DESKTOP_MODE_ENABLED").As<int>();
        return enabled != 0 && configuration.GetField("semDesktopModeEnabled").As<int>() == enabled;
    } catch (const std::exception&) {
        return false;
    }
}

std::string AlternateIcon() {
    return {};
}

void SetAlternateIcon(const std::string& name) {
    Log::Info("Change alternate icon to " + name);
}

}  // namespace Korvath::Device::PlatformManagement
