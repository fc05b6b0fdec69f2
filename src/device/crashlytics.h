#pragma once

#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "engine/log.h"

namespace Korvath::Device {

/// Crash reports. Any thread may call; the calls are queued on the worker, and dropped when the service is missing.
namespace Crashlytics {

struct Frame {
    std::string Class;
    std::string Method;
    std::string File;
    std::string Line;

    bool operator==(const Frame&) const = default;
};

enum class FramePattern { WithFileInfo, WithoutFileInfo };

/// Finds the service.
void InitInternal();

void Log(std::string message);
void SetProperty(std::string key, std::string value);
void SetProperty(std::string key, int value);
void SetProperty(std::string key, float value);
void SeProperty(std::string key, bool value);
void SetUserId(std::string userId);
/// Records the failure with the caller as its one frame.
void ThrowNonFatal(const std::exception_ptr& error, std::source_location caller = std::source_location::current());
void RecordCustomException(const std::string& name, const std::string& reason, std::string_view stackTrace);
void Crash();

/// Reads lines such as "Hangar.Slot.Open () (at slot.cpp:12)". The first line decides on the pattern; if it is no
/// frame, there are none.
[[nodiscard]] std::vector<Frame> ParseStackTraceString(std::string_view text);
[[nodiscard]] std::optional<Frame> ParseFrameString(FramePattern pattern, std::string_view line);

}  // namespace Crashlytics

namespace CrashlyticsInit {

/// A start-up hook: from now on every exception in the engine's log is recorded. That includes the unhandled ones.
void RegisterExceptionHandlers();
void HandleException(const std::exception_ptr& error);
void HandleLog(const std::string& message, const std::string& stackTrace, Engine::LogType type);
/// The name before the first colon, and the reason after it.
[[nodiscard]] std::pair<std::string, std::string> GetMessageParts(std::string_view message);

}  // namespace CrashlyticsInit
}  // namespace Korvath::Device
