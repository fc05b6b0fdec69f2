#pragma once

#include <mutex>
#include <vector>

#include "backend/common/log.h"
#include "backend/common/option.h"
#include "platform/clock.h"

namespace Korvath::Backend {

/// Times the steps of one operation and logs them with its context. Any thread may register a step.
class Lifecycle {
public:
    Lifecycle(std::shared_ptr<ILog> log, Backend::LogEntry logEntry, const IClock& clock = SystemClock())
        : _log(std::move(log)), _logEntry(std::move(logEntry)), _clock(clock) {}

    [[nodiscard]] ILog& Log() const { return *_log; }
    [[nodiscard]] const Backend::LogEntry& LogEntry() const { return _logEntry; }

    void Begin();
    /// Stops the time.
    void End();
    void Error(const std::exception_ptr& exception);
    /// The first step starts the time and is never logged.
    void RegisterStep(std::string_view description, Option<LogLevel> level = None);

private:
    struct Step {
        TimeSpan TimeFromFirstStep;
        std::string Description;
    };

    /// Gives the number of steps before this one.
    std::size_t AddStep(std::string_view description);

    std::shared_ptr<ILog> _log;
    Backend::LogEntry _logEntry;
    const IClock& _clock;
    std::mutex _mutex;
    std::vector<Step> _steps;
    TimeSpan _startedAt;
    std::optional<TimeSpan> _total;
};

}  // namespace Korvath::Backend
