/*
 * Stamps each step with its time since the first one, under a mutex, and logs after letting go of
 * it, so a slow log does not hold up other threads' steps.
 */
#include "backend/common/lifecycle.h"

#include <fmt/core.h>

namespace Korvath::Backend {

void Lifecycle::Begin() {
    AddStep("Begin");
    if (_log->IsDebugEnabled()) {
        _log->Debug(fmt::format("Begin ({})", _logEntry.ToString()));
    }
}

void Lifecycle::End() {
    const auto step = AddStep("End");
    // Locked again, because another thread's step may be moving the vector's elements.
    std::unique_lock lock(_mutex);
    // Freezes the time: after an end at 40 ms, a step at 55 ms is still stamped 40.
    const auto total = _total.emplace(_steps[step].TimeFromFirstStep);
    lock.unlock();
    if (_log->IsDebugEnabled()) {
        _log->Debug(fmt::format("End ({})", _logEntry.And("elapsed_total", total).ToString()));
    }
}

void Lifecycle::Error(const std::exception_ptr& exception) {
    AddStep("Error");
    _log->Error("Error", exception);
}

void Lifecycle::RegisterStep(std::string_view description, Option<LogLevel> level) {
    if (AddStep(description) > 0 && level) {
        _log->Message(*level, fmt::format("{} ({})", description, _logEntry.ToString()));
    }
}

std::size_t Lifecycle::AddStep(std::string_view description) {
    const std::scoped_lock lock(_mutex);
    const auto now = _clock.Monotonic();
    if (_steps.empty()) {
        _startedAt = now;
    }
    _steps.push_back({_total.value_or(now - _startedAt), std::string(description)});
    return _steps.size() - 1;
}

}  // namespace Korvath::Backend
