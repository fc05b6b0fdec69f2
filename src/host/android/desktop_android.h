#pragma once

#include <string>

/// What stands in for the Android side on a desktop: the Java classes of the plugins and SDKs. They answer plausibly
/// and always call back, but use no network and collect nothing. `Engine::JavaVm` can watch and replace their methods.
/// Main thread only, unless noted.
namespace Korvath::Android {

struct DesktopSettings {
    /// What the publisher's SDK answers when asked whether to show the consent dialog.
    bool RequiresConsent = false;
    /// There is no window for native dialogs, so they are dismissed at once. Otherwise they wait for `AnswerDialog`.
    bool DismissesDialogs = true;
    /// What the attribution plugin reports.
    std::string ConversionData = R"({"af_status":"Organic"})";
};

/// Call it once per engine, before the device's start-up hooks.
void InstallDesktopClasses(const DesktopSettings& settings = {});

/// Sends a message as the maker's plugin would: it reaches the listener on the main thread's next pass. Any thread.
void SendPluginMessage(std::string message, std::string data);

enum class DialogButton { Positive, Negative, Neutral };

/// Presses a button of the newest open native dialog, if there is one. A dismissal counts as the negative button, or as
/// the only one.
void AnswerDialog(DialogButton button);

}  // namespace Korvath::Android
