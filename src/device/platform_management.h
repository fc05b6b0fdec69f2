#pragma once

#include "device/device_info.h"
#include "device/jni_dispatcher.h"

namespace Korvath::Device {

enum class LaunchSource { Default, FromPush, FromLocalPush, FromShortcut, FromUri };

/// What the plugin reports about the device and the session, and its small utilities. The records belong to the main
/// thread, and hold their initial values until `InternalInitialize` has run.
namespace PlatformManagement {

inline constexpr auto UtilsClassName = "com.talvenor.nativeservices.Utils";

/// A start-up hook: reads the session record and registers the handlers of the plugin's messages.
void InternalInitialize();

[[nodiscard]] DeviceInfo& CurrentDevice();
[[nodiscard]] SessionInfo& CurrentSession();
[[nodiscard]] Engine::JavaClass UtilsClass();
using JniDispatcher::LoadJavaClass;

Event<const std::string&>& OnNetworkStateChanged();
/// Also raised on the worker.
Event<const std::string&>& OnPlatformError();
Event<const DeviceInfo&>& OnDeviceConfigurationChanged();
Event<>& OnMemoryWarning();

/// Logs an error and raises `OnPlatformError`.
void OnPlatformErrorEvent(const std::string& message);
void OnNetworkStateChangedEvent(const std::string& networkType);
void OnMemoryWarningEvent(const std::string& message);
void OnConfigurationChangedEvent(const std::string& data);

// Queued on the worker.
void ShowToast(std::string message);
void EnableAnrWatchDog(bool enable);
void CauseFatal();
void ShowNotificationSettings();

// Answered at once.
std::int64_t CauseAnr();
[[nodiscard]] std::int64_t GetFreeDiskSpace();
[[nodiscard]] std::int64_t NotificationShownMilliseconds();
/// False whenever the question cannot be answered.
[[nodiscard]] bool IsSamsungDex();

/// This platform has none: it stays empty.
[[nodiscard]] std::string AlternateIcon();
void SetAlternateIcon(const std::string& name);

/// The extras of the intent that started the application, asked for anew each time.
[[nodiscard]] std::optional<Properties> GetLaunchOptions();
[[nodiscard]] LaunchSource GetLaunchSource();
/// The text form of the push's entry of that name, a null one as the empty text; none without such an entry.
[[nodiscard]] std::optional<std::string> GetLaunchPushParam(const std::string& name);
[[nodiscard]] std::optional<Common::Uri> GetLaunchUri();
/// An Integer, Float or Boolean as its value, a JSON object or array as a map or list, anything else as text.
[[nodiscard]] Value ConvertJavaPrimitive(const Engine::JavaObject& object);

}  // namespace PlatformManagement
}  // namespace Korvath::Device
