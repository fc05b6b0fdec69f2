#pragma once

#include <atomic>

#include "common/uri.h"
#include "device/value.h"
#include "engine/maths.h"
#include "platform/event.h"

namespace Korvath::Device {

/// The display in pixels. It starts as the engine's screen.
class DisplayMetrics {
public:
    DisplayMetrics();

    int Density = 0;
    /// What nothing covers, in fractions of the screen.
    Engine::Rect SafeInset;

    [[nodiscard]] static bool IsLandscape();
    [[nodiscard]] int Width() const { return IsLandscape() ? _nativeWidth : _nativeHeight; }
    [[nodiscard]] int Height() const { return IsLandscape() ? _nativeHeight : _nativeWidth; }
    [[nodiscard]] int DisplayWidth() const { return IsLandscape() ? _nativeDisplayWidth : _nativeDisplayHeight; }
    [[nodiscard]] int DisplayHeight() const { return IsLandscape() ? _nativeDisplayHeight : _nativeDisplayWidth; }
    /// The safe inset in pixels of the screen as it is now.
    [[nodiscard]] Engine::Rect SafeArea() const;

    /// What the data leaves out keeps its value.
    void ParseDisplayData(const Value& data);

private:
    int _nativeWidth = 0;
    int _nativeHeight = 0;
    int _nativeDisplayWidth = 0;
    int _nativeDisplayHeight = 0;
};

struct MemoryInfo {
    std::int64_t MemoryTotal = 0;
    std::int64_t MemoryAvailable = 0;
    std::int64_t MemoryUsed = 0;
    std::int64_t MemoryPageSize = 0;
};

/// The system's pointer. A change is queued, and shows here once the plugin has accepted it.
class CursorData {
public:
    explicit CursorData(bool isVisible = false, bool isLocked = false);

    [[nodiscard]] bool Visible() const { return _visible->Actual; }
    void SetVisible(bool isVisible);
    [[nodiscard]] bool Locked() const { return _locked->Actual; }
    void SetLocked(bool isLocked);

private:
    struct Flag {
        std::atomic<bool> Actual;
        std::atomic<int> PendingCount = 0;
        bool LastRequest = false;
    };

    static void Request(const std::shared_ptr<Flag>& flag, bool value, std::function<bool()> apply);

    std::shared_ptr<Flag> _visible = std::make_shared<Flag>();
    std::shared_ptr<Flag> _locked = std::make_shared<Flag>();
};

struct DeviceInfo {
    std::string DeviceName;
    std::string OsVersion = "Unknown";
    std::string NetworkOperator = "Unknown";
    std::string NetworkType = "unknown";
    bool SupportsAlternateIcons = false;
    Device::DisplayMetrics DisplayMetrics;
    bool InMultiWindowMode = false;
    bool HasQwertyKeyboard = false;
    CursorData Cursor;
    bool IsSamsungDex = false;
    std::int64_t DiskTotal = 0;
    std::int64_t DiskFree = 0;

    [[nodiscard]] bool IsTouchInput() const;
    [[nodiscard]] static MemoryInfo GetMemoryInfo();
};

namespace NativeConstants {
/// The version of the plugin that this code is written for.
inline constexpr auto Version = "3.18.4";
inline constexpr auto ExtraNotificationData = "notificationData";
inline constexpr auto ExtraLocalNotificationData = "localNotificationData";
inline constexpr auto ExtraShortcutData = "shortcutData";
inline constexpr auto ExtraLaunchUri = "launchUri";
}  // namespace NativeConstants

/// This run of the application, and the last deep link that reached it.
class SessionInfo {
public:
    std::string LibraryVersion = NativeConstants::Version;
    std::int64_t StartTime = FileTimeNow();
    std::int64_t VessaLoadingTime = 0;

    /// Ticks since 1601-01-01 UTC.
    [[nodiscard]] static std::int64_t FileTimeNow();

    [[nodiscard]] const std::optional<Common::Uri>& DeepLink() const { return _deepLink; }
    /// Nothing, and the same link again, are ignored.
    void SetDeepLink(const std::optional<Common::Uri>& link);
    /// Also asks the plugin for a link. One that came while nobody listened goes to the first subscriber.
    Subscription SubscribeToDeepLinkReceived(std::function<void(const Common::Uri&)> handler);
    /// The plugin's answer to that question.
    void DynamicLinkReceived(const std::string& data);

private:
    void EmitDeepLink();

    std::optional<Common::Uri> _deepLink;
    bool _deepLinkEmitted = false;
    Event<const Common::Uri&> _deepLinkReceived;
};

}  // namespace Korvath::Device
