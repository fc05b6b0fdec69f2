/*
 * Offers the device's alerts in two forms: Show runs an action for the button pressed, and
 * ShowAsync returns a task that ends with the answer. Each Show packs its texts and actions into
 * one Content and hands it to DialogReceiver::Create, with the receiver type that fits one, two or
 * three buttons. ShowAsync goes through Show too, with actions that complete a
 * TaskCompletionSource. These functions are not coroutines, so the dialog is asked for at the call
 * itself, before anyone awaits the task.
 */
#include "app/ui/dialogs/native_dialog.h"

#include "app/ui/dialogs/dialog_receivers.h"

namespace Korvath::App::NativeDialog {
namespace {

template <typename T>
Action Answer(const TaskCompletionSource<T>& answer, T value) {
    // Captures copies, because the source is a local of ShowAsync and is gone by the time a button
    // is pressed. The copy completes the task that ShowAsync has returned.
    return [answer, value] { answer.TrySetResult(value); };
}

}  // namespace

void Show(std::string title, std::string message, std::string positive, Action okAction) {
    // Neutral and Negative keep their defaults, an empty text and an empty action.
    DialogReceiver::Create<DialogInfo>({.Title = std::move(title),
                                        .Message = std::move(message),
                                        .Positive = {std::move(positive), std::move(okAction)}});
}

void Show(std::string title, std::string message, std::string positive, std::string negative, Action positiveAction,
          Action negativeAction) {
    DialogReceiver::Create<DialogConfirm>({.Title = std::move(title),
                                           .Message = std::move(message),
                                           .Positive = {std::move(positive), std::move(positiveAction)},
                                           .Negative = {std::move(negative), std::move(negativeAction)}});
}

void Show(std::string title, std::string message, std::string positive, std::string neutral, std::string negative,
          Action positiveAction, Action neutralAction, Action negativeAction) {
    // Designated initializers must follow the order in which Content declares its fields, so
    // Neutral stands between Positive and Negative.
    DialogReceiver::Create<DialogNeutral>({.Title = std::move(title),
                                           .Message = std::move(message),
                                           .Positive = {std::move(positive), std::move(positiveAction)},
                                           .Neutral = {std::move(neutral), std::move(neutralAction)},
                                           .Negative = {std::move(negative), std::move(negativeAction)}});
}

Task<> ShowAsync(std::string title, std::string message, std::string positive) {
    const TaskCompletionSource<> answer;
    Show(std::move(title), std::move(message), std::move(positive), [answer] { answer.TrySetResult(); });
    return answer.GetTask();
}

Task<bool> ShowAsync(std::string title, std::string message, std::string positive, std::string negative) {
    const TaskCompletionSource<bool> answer;
    Show(std::move(title), std::move(message), std::move(positive), std::move(negative), Answer(answer, true),
         Answer(answer, false));
    return answer.GetTask();
}

Task<NativeDialogResult> ShowAsync(std::string title, std::string message, std::string positive, std::string neutral,
                                   std::string negative) {
    using enum NativeDialogResult;
    const TaskCompletionSource<NativeDialogResult> answer;
    // The actions are matched by position alone and share one type, so the compiler would not
    // notice a swap. The order here is positive, neutral, negative, unlike that of the enum.
    Show(std::move(title), std::move(message), std::move(positive), std::move(neutral), std::move(negative),
         Answer(answer, Positive), Answer(answer, Neutral), Answer(answer, Negative));
    return answer.GetTask();
}

}  // namespace Korvath::App::NativeDialog
