/*
 * Logs each alert that Java code asks for instead of drawing it, and remembers its kind until it
 * is answered. Showing adds to the end of a list kept in the runtime, and answering takes from
 * that same end, so the newest alert is answered first.
 */
#include <fmt/core.h>

#include "engine/log.h"
#include "engine/runtime.h"
#include "host/android/stand_ins.h"

namespace Korvath::Android {
namespace {

using namespace Engine;

constexpr auto InfoKind = "DialogInfo";

struct OpenDialogs {
    /// Oldest first. A kind is also the name of the scene object that takes the answer.
    std::vector<std::string> Kinds;
};

std::vector<std::string>& OpenKinds() {
    return Runtime::Current().Get<OpenDialogs>().Kinds;
}

// Stands for closing the alert without a choice: information counts as accepted, the other kinds
// as declined.
void Dismiss() {
    if (!OpenKinds().empty()) {
        AnswerDialog(OpenKinds().back() == InfoKind ? DialogButton::Positive : DialogButton::Negative);
    }
}

}  // namespace

void DefineDialogBridge(const DesktopSettings& settings) {
    JavaMethods methods{{"DismissCurrentAlert", Dismiss}};
    for (const std::string kind : {InfoKind, "DialogConfirm", "DialogNeutral"}) {
        methods.emplace("Show" + kind, [kind, dismisses = settings.DismissesDialogs](const JavaArguments& texts) {
            Log::Info(fmt::format("[{}] {}: {}", kind, texts.at(0).ToString(), texts.at(1).ToString()));
            OpenKinds().push_back(kind);
            if (dismisses) {
                Dismiss();
            }
        });
    }
    JavaVm::DefineClass("com.talvenor.NativeDialog.Bridge", std::move(methods));
}

void AnswerDialog(DialogButton button) {
    // Indexed by the button's numeric value, so the order must follow DialogButton.
    constexpr const char* answers[] = {"OnPositiveCallback", "OnNegativeCallback", "OnNeutralCallback"};
    if (auto& kinds = OpenKinds(); !kinds.empty()) {
        // Comes before the pop, since the receiver's name is read from the entry itself.
        SendToObject(kinds.back(), answers[static_cast<int>(button)]);
        kinds.pop_back();
    }
}

}  // namespace Korvath::Android
