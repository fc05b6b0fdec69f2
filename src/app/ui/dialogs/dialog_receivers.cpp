/*
 * Shows native dialogs through a Java class and turns their answers into actions. Each dialog's
 * Init sends its title, message and button texts to the plugin, which calls the bridge's static
 * methods by name. The answer comes back as a message name, which OnMessage matches to a button;
 * it then destroys the receiver's object and runs that button's action.
 */
#include "app/ui/dialogs/dialog_receivers.h"

#include "engine/java/java_object.h"

namespace Korvath::App {
namespace {

Engine::JavaClass Bridge() {
    return Engine::JavaClass("com.talvenor.NativeDialog.Bridge");
}

}  // namespace

void NativeDialogPlugin::ShowDialogInfo(const std::string& title, const std::string& message,
                                        const std::string& positiveText) {
    Bridge().CallStatic("ShowDialogInfo", title, message, positiveText);
}

void NativeDialogPlugin::ShowDialogConfirm(const std::string& title, const std::string& message,
                                           const std::string& positiveText, const std::string& negativeText) {
    Bridge().CallStatic("ShowDialogConfirm", title, message, positiveText, negativeText);
}

void NativeDialogPlugin::ShowDialogNeutral(const std::string& title, const std::string& message,
                                           const std::string& positiveText, const std::string& neutralText,
                                           const std::string& negativeText) {
    Bridge().CallStatic("ShowDialogNeutral", title, message, positiveText, neutralText, negativeText);
}

void NativeDialogPlugin::DismissCurrentDialog() {
    // The Java method is named differently from this one, and the string must match the Java side.
    Bridge().CallStatic("DismissCurrentAlert");
}

bool DialogReceiver::OnMessage(std::string_view method, std::string_view) {
    const auto* pressed = method == "OnPositiveCallback"   ? &Dialog.Positive
                          : method == "OnNeutralCallback"  ? &Dialog.Neutral
                          : method == "OnNegativeCallback" ? &Dialog.Negative
                                                           : nullptr;
    // An unknown name leaves the object in place, still able to take its answer, and tells the
    // caller that the message was not handled.
    if (!pressed) {
        return false;
    }
    // It goes first: after an action that fails, it would take the answer to the next dialog of its kind.
    Owner().Destroy();
    // A button may have no action; the dialog is finished all the same and the message counts as
    // handled.
    if (pressed->Action) {
        pressed->Action();
    }
    return true;
}

void DialogInfo::Init() const {
    NativeDialogPlugin::ShowDialogInfo(Dialog.Title, Dialog.Message, Dialog.Positive.Text);
}

void DialogConfirm::Init() const {
    NativeDialogPlugin::ShowDialogConfirm(Dialog.Title, Dialog.Message, Dialog.Positive.Text, Dialog.Negative.Text);
}

void DialogNeutral::Init() const {
    NativeDialogPlugin::ShowDialogNeutral(Dialog.Title, Dialog.Message, Dialog.Positive.Text, Dialog.Neutral.Text,
                                          Dialog.Negative.Text);
}

}  // namespace Korvath::App
