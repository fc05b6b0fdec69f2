#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"

namespace Korvath::Testing {

/// Collects the engine's log from every thread, and keeps info and warnings off the console meanwhile.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    /// The texts logged at `level` or above, oldest first.
    [[nodiscard]] std::vector<std::string> Texts(Engine::LogType level = Engine::LogType::Info) const;
    [[nodiscard]] std::vector<std::string> Errors() const { return Texts(Engine::LogType::Error); }
    /// The errors, which a test thereby declares as expected. Forgets them.
    std::vector<std::string> TakeErrors();

private:
    struct Messages;

    std::shared_ptr<Messages> _messages;
    Engine::LogType _consoleLevel;
    Subscription _subscription;
};

}  // namespace Korvath::Testing
