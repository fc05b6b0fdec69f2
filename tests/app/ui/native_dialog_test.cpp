/*
 * Opens native dialogs over the desktop Android classes, presses their buttons from the test, and
 * checks the value each task returns along with the texts recorded from the Java calls. The first
 * test awaits dialogs through Answer; the second dismisses a callback dialog and watches its scene
 * object go away.
 */
#include "app/ui/dialogs/native_dialog.h"

#include <gmock/gmock.h>

#include "app/ui/dialogs/dialog_receivers.h"
#include "engine/scene/stage.h"
#include "engine/support/test_engine.h"
#include "host/android/desktop_android.h"
#include "host/android/support/java_calls.h"

namespace Korvath::Testing {
namespace {

using namespace App;
using enum Android::DialogButton;

class NativeDialogs : public testing::Test, public TestEngine {
protected:
    // Dialogs must stay open until Answer presses a button, otherwise the check for a pending task
    // there would fail.
    NativeDialogs() { Android::InstallDesktopClasses({.DismissesDialogs = false}); }

    template <typename T>
    T Answer(Task<T> dialog, Android::DialogButton button) {
        // The task has to be pending after three steps, which shows that the button pressed below
        // completes it and not the opening.
        Step(3);
        EXPECT_FALSE(dialog.IsCompleted());
        Android::AnswerDialog(button);
        return Await(std::move(dialog));
    }

    JavaCalls Java;
};

TEST_F(NativeDialogs, EachButtonGivesItsAnswer) {
    using Choice = NativeDialog::Choice<int>;

    Answer(NativeDialog::ShowAsync("Saved", "All done", "OK"), Positive);
    EXPECT_TRUE(Answer(NativeDialog::ShowAsync("Leave", "Sure?", "Yes", "No"), Positive));
    EXPECT_EQ(Answer(NativeDialog::ShowAsync("Leave", "Sure?", Choice("Yes", 1), Choice("No", 2)), Negative), 2);
    for (const auto& [button, value] : {std::pair(Positive, 1), std::pair(Neutral, 2), std::pair(Negative, 3)}) {
        EXPECT_EQ(
            Answer(NativeDialog::ShowAsync("Rate", "Like it?", Choice("Yes", 1), Choice("Later", 2), Choice("No", 3)),
                   button),
            value);
    }

    EXPECT_THAT(Java.Texts("ShowDialogInfo"), testing::ElementsAre("ShowDialogInfo(Saved, All done, OK)"));
    EXPECT_EQ(Java.Texts("ShowDialogConfirm").at(0), "ShowDialogConfirm(Leave, Sure?, Yes, No)");
    EXPECT_EQ(Java.Texts("ShowDialogNeutral").at(0), "ShowDialogNeutral(Rate, Like it?, Yes, Later, No)");
}

TEST_F(NativeDialogs, AnswerWithoutAnActionStillEndsTheDialog) {
    // The first action fails the test if it runs and the second is null, so the dialog has to
    // close with no callback's help.
    NativeDialog::Show("Leave", "Sure?", "Yes", "No", [] { ADD_FAILURE(); }, nullptr);
    ASSERT_TRUE(Engine::Scenes().Find("DialogConfirm"));

    NativeDialogPlugin::DismissCurrentDialog();

    StepUntil([] { return !Engine::Scenes().Find("DialogConfirm"); });
}

}  // namespace
}  // namespace Korvath::Testing
