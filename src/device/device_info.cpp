#include "device/device_info.h"

#include "device/platform_management.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/ui/input.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace Korvath::Device {
namespace {

constexpr int ArrowPointer = 1000;
constexpr int NoPointer = 0;
constexpr int NoPointerOnDex = -1;

int ToInt(const Value& value) {
    return Numbers::Saturate(value.ToFloat());
}

void ReadSides(const Value* first, const Value* second, int& longer, int& shorter) {
    if (first && second) {
        std::tie(shorter, longer) = std::minmax({ToInt(*first), ToInt(*second)});
    }
}

/// Equal for two spellings of one link.
auto Identity(const Common::Uri& link) {
    const auto fragment = link.Text.substr(std::min(link.Text.find('#'), link.Text.size()));
    return std::tuple(link.Scheme, Text::ToLower(link.Host), link.Port, link.PathAndQuery(), fragment);
}

}  // namespace

DisplayMetrics::DisplayMetrics() {
    const auto& app = Engine::App();
    Density = Numbers::Saturate(app.ScreenDpi);
    SafeInset = app.SafeArea;
    _nativeWidth = _nativeDisplayWidth = Numbers::Saturate(app.ScreenSize.x);
    _nativeHeight = _nativeDisplayHeight = Numbers::Saturate(app.ScreenSize.y);
}

bool DisplayMetrics::IsLandscape() {
    const auto screen = Engine::App().ScreenSize;
    return screen.x >= screen.y;
}

Engine::Rect DisplayMetrics::SafeArea() const {
    const auto screen = Engine::App().ScreenSize;
    return {SafeInset.Min * screen, SafeInset.Size * screen};
}

void DisplayMetrics::ParseDisplayData(const Value& data) {
    ReadSides(data.Find("width"), data.Find("height"), _nativeWidth, _nativeHeight);
    ReadSides(data.Find("displayWidth"), data.Find("displayHeight"), _nativeDisplayWidth, _nativeDisplayHeight);
    if (const auto* density = data.Find("density")) {
        Density = ToInt(*density);
    }
    if (const auto* inset = data.Find("safeInset"); inset && inset->If<Properties>()) {
        const auto read = [&](const char* key) { return inset->As<Properties>().At(key).ToFloat(); };
        SafeInset = {{read("left"), read("top")}, {read("width"), read("height")}};
    }
}

CursorData::CursorData(bool isVisible, bool isLocked) {
    _visible->Actual = isVisible;
    _locked->Actual = isLocked;
}

void CursorData::SetVisible(bool isVisible) {
    const int icon = isVisible                                          ? ArrowPointer
                     : PlatformManagement::CurrentDevice().IsSamsungDex ? NoPointerOnDex
                                                                        : NoPointer;
    Request(_visible, isVisible,
            [=] { return PlatformManagement::UtilsClass().CallStatic<bool>("setPointerIcon", icon); });
}

void CursorData::SetLocked(bool isLocked) {
    Request(_locked, isLocked,
            [=] { return PlatformManagement::UtilsClass().CallStatic<bool>("setPointerCapture", isLocked); });
}

void CursorData::Request(const std::shared_ptr<Flag>& flag, bool value, std::function<bool()> apply) {
    if (value == (flag->PendingCount > 0 ? flag->LastRequest : flag->Actual.load())) {
        return;
    }
    flag->LastRequest = value;
    ++flag->PendingCount;
    JniDispatcher::Dispatch([=] {
        const ScopeExit answered([&] { --flag->PendingCount; });
        if (apply()) {
            flag->Actual = value;
        }
    });
}

bool DeviceInfo::IsTouchInput() const {
    return !IsSamsungDex && Engine::Input().TouchCount() > 0;
}

MemoryInfo DeviceInfo::GetMemoryInfo() {
    auto answer = ParseJson(PlatformManagement::UtilsClass().CallStatic<std::string>("getMemoryInfo")).As<Properties>();
    return {answer["total"].ToLong(), answer["available"].ToLong(), answer["used"].ToLong(),
            answer["pageSize"].ToLong()};
}

std::int64_t SessionInfo::FileTimeNow() {
    return (Engine::Runtime::Current().Clock().UtcNow() - DateTime::FromCalendar({.Year = 1601})).Ticks;
}

void SessionInfo::SetDeepLink(const std::optional<Common::Uri>& link) {
    if (link && !(_deepLink && Identity(*_deepLink) == Identity(*link))) {
        _deepLink = link;
        _deepLinkEmitted = false;
        EmitDeepLink();
    }
}

Subscription SessionInfo::SubscribeToDeepLinkReceived(std::function<void(const Common::Uri&)> handler) {
    auto subscription = _deepLinkReceived.Subscribe(std::move(handler));
    PlatformManagement::LoadJavaClass("com.talvenor.nativeservices.DeepLinking").CallStatic("getDeepLink");
    EmitDeepLink();
    return subscription;
}

void SessionInfo::DynamicLinkReceived(const std::string& data) {
    if (data.empty()) {
        return;
    }
    const auto answer = ParseJson(data);
    if (const auto* link = answer.Find("link")) {
        return SetDeepLink(Common::Uri::Parse(link->ToString()));
    }
    const auto* error = answer.Find("error");
    PlatformManagement::OnPlatformErrorEvent("Deep link failed: " +
                                             (error ? error->ToString() : "DataFormatException"));
}

void SessionInfo::EmitDeepLink() {
    if (_deepLink && _deepLinkReceived.HasSubscribers() && !std::exchange(_deepLinkEmitted, true)) {
        // A copy, since a subscriber may store another link.
        _deepLinkReceived.Raise(Common::Uri(*_deepLink));
    }
}

}  // namespace Korvath::Device
