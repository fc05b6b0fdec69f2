#pragma once

#include <exception>
#include <string>

#include "platform/event.h"

namespace Korvath::Engine {

enum class LogType { Info, Warning, Error, Exception };

struct LogMessage {
    LogType Type = LogType::Info;
    std::string Text;
    /// Empty unless the writer knows one.
    std::string StackTrace;
    /// Set for `LogType::Exception`.
    std::exception_ptr Error;
};

/// The engine's log. It needs no running engine, and any thread may write to it.
namespace Log {

void Info(std::string text);
void Warning(std::string text);
void Error(std::string text);
void Exception(const std::exception_ptr& error);
void Write(const LogMessage& message);

/// Raised on the writer's thread. What a handler logs itself is printed but not raised again.
Event<const LogMessage&>& MessageReceived();

/// Messages from this level up go to stderr; at first, all do. Returns the level before.
LogType SetConsoleLevel(LogType level);

}  // namespace Log
}  // namespace Korvath::Engine
