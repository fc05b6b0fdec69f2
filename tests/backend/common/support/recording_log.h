/*
 * Collects log calls in memory as lines of level and text, so a test can compare the whole log
 * with a list. The level methods meet in Add, which appends through ThreadSafe.
 */
#pragma once

#include <vector>

#include "backend/common/log.h"
#include "backend/common/thread_safe.h"
#include "platform/errors.h"

namespace Korvath::Testing {

/// Keeps its lines as "Warn: text".
class RecordingLog final : public Backend::ILog {
public:
    [[nodiscard]] std::vector<std::string> Lines() const { return _lines.Get(); }

    // Both levels report themselves enabled, so callers that ask first still write their messages.
    [[nodiscard]] bool IsDebugEnabled() const override { return true; }
    [[nodiscard]] bool IsInfoEnabled() const override { return true; }
    void Debug(std::string_view message) override { Add("Debug: ", message); }
    void Info(std::string_view message) override { Add("Info: ", message); }
    void Warn(std::string_view message) override { Add("Warn: ", message); }
    void Error(std::string_view message) override { Add("Error: ", message); }
    void Error(std::string_view message, const std::exception_ptr& exception) override {
        // Going through the other overload gives one line with one prefix, such as "Error: save:
        // lost".
        Error(std::string(message) + ": " + MessageOf(exception));
    }

private:
    void Add(std::string level, std::string_view message) {
        _lines.Update([&](auto& lines) { lines.push_back(level.append(message)); });
    }

    Backend::ThreadSafe<std::vector<std::string>> _lines;
};

}  // namespace Korvath::Testing
