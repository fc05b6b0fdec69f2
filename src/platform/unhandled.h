#pragma once

#include <exception>

#include "platform/event.h"

namespace Korvath {

/// Failures that have no caller to go to. The engine logs them; with no subscriber they go to stderr.
Event<const std::exception_ptr&>& UnhandledErrors();

/// Cancellation is no failure and is dropped.
void ReportUnhandled(const std::exception_ptr& error) noexcept;

/// Runs a callback whose failure must not stop its caller.
template <typename Action>
void RunGuarded(Action&& action) noexcept {
    try {
        action();
    } catch (...) {
        ReportUnhandled(std::current_exception());
    }
}

}  // namespace Korvath
