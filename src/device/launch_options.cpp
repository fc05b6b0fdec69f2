#include "device/platform_management.h"
#include "platform/text.h"

namespace Korvath::Device::PlatformManagement {
namespace {

using namespace NativeConstants;

/// The action "com.example.shortcuts.Battle" becomes the shortcut "battle".
void RewriteShortcut(Properties& options) {
    constexpr std::string_view marker = ".shortcuts.";
    const auto* value = options.Find("action");
    const auto* action = value ? value->If<std::string>() : nullptr;
    if (!action || action->find(marker) == std::string::npos) {
        return;
    }
    const auto lowered = Text::ToLower(*action);
    if (const auto id = lowered.substr(lowered.find(marker) + marker.size()); !id.empty()) {
        options.Remove("action");
        options.Add(ExtraShortcutData, Properties{{"id", id}});
    }
}

}  // namespace

std::optional<Properties> GetLaunchOptions() {
    const auto extras = UtilsClass().CallStatic<std::optional<std::vector<Engine::JavaObject>>>("getLaunchIntent");
    if (!extras) {
        return std::nullopt;
    }
    Properties options;
    for (std::size_t i = 0; i + 1 < extras->size(); i += 2) {
        if (const auto key = (*extras)[i].Call<std::string>("toString"); !key.empty()) {
            options.Add(key, ConvertJavaPrimitive((*extras)[i + 1]));
        }
    }
    RewriteShortcut(options);
    return options;
}

LaunchSource GetLaunchSource() {
    const auto options = GetLaunchOptions().value_or(Properties());
    for (const auto& [key, source] : {std::pair(ExtraNotificationData, LaunchSource::FromPush),
                                      {"google.message_id", LaunchSource::FromPush},
                                      {ExtraLocalNotificationData, LaunchSource::FromLocalPush},
                                      {ExtraShortcutData, LaunchSource::FromShortcut},
                                      {ExtraLaunchUri, LaunchSource::FromUri}}) {
        if (options.Contains(key)) {
            return source;
        }
    }
    return LaunchSource::Default;
}

std::optional<std::string> GetLaunchPushParam(const std::string& name) {
    auto options = GetLaunchOptions().value_or(Properties());
    const auto& push =
        options[options.Contains(ExtraNotificationData) ? ExtraNotificationData : ExtraLocalNotificationData];
    const auto* value = push.Find(name);
    return value ? std::optional(value->ToString()) : std::nullopt;
}

std::optional<Common::Uri> GetLaunchUri() {
    auto options = GetLaunchOptions().value_or(Properties());
    const auto* text = options[ExtraLaunchUri].If<std::string>();
    return text ? Common::Uri::TryParse(*text) : std::nullopt;
}

Value ConvertJavaPrimitive(const Engine::JavaObject& object) {
    if (!object) {
        return {};
    }
    const auto className = object.Call<Engine::JavaObject>("getClass").Call<std::string>("getName");
    if (className == "java.lang.Integer") {
        return object.Call<int>("intValue");
    }
    if (className == "java.lang.Float") {
        return object.Call<float>("floatValue");
    }
    if (className == "java.lang.Boolean") {
        return object.Call<bool>("booleanValue");
    }
    const auto text = object.Call<std::string>("toString");
    const bool looksLikeJson =
        (text.starts_with('{') && text.ends_with('}')) || (text.starts_with('[') && text.ends_with(']'));
    try {
        return looksLikeJson ? ParseJson(text) : text;
    } catch (const FormatException&) {
        return text;
    }
}

}  // namespace Korvath::Device::PlatformManagement
