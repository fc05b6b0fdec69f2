#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/task_completion_source.h"

// The device's own alerts. Their texts are shown as they are.
namespace Korvath::App {

enum class NativeDialogResult { Positive, Negative, Neutral };

namespace NativeDialog {

/// It runs on the main thread, and may be empty.
using Action = std::function<void()>;

void Show(std::string title, std::string message, std::string positive, Action okAction);
void Show(std::string title, std::string message, std::string positive, std::string negative, Action positiveAction,
          Action negativeAction);
void Show(std::string title, std::string message, std::string positive, std::string neutral, std::string negative,
          Action positiveAction, Action neutralAction, Action negativeAction);

// These end when a button is pressed.
Task<> ShowAsync(std::string title, std::string message, std::string positive);
Task<bool> ShowAsync(std::string title, std::string message, std::string positive, std::string negative);
Task<NativeDialogResult> ShowAsync(std::string title, std::string message, std::string positive, std::string neutral,
                                   std::string negative);

/// A button's text, and what pressing it answers.
template <typename T>
using Choice = std::pair<std::string, T>;

template <typename T>
Task<T> ShowAsync(std::string title, std::string message, Choice<T> positive, Choice<T> negative) {
    const bool isPositive = co_await ShowAsync(title, message, positive.first, negative.first);
    co_return (isPositive ? positive : negative).second;
}

template <typename T>
Task<T> ShowAsync(std::string title, std::string message, Choice<T> positive, Choice<T> neutral, Choice<T> negative) {
    using enum NativeDialogResult;
    const auto pressed = co_await ShowAsync(title, message, positive.first, neutral.first, negative.first);
    co_return (pressed == Positive ? positive : pressed == Neutral ? neutral : negative).second;
}

}  // namespace NativeDialog
}  // namespace Korvath::App
