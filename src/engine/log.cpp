#include "engine/log.h"

#include <cstdio>

#include "platform/errors.h"
#include "platform/immortal.h"
#include "platform/unhandled.h"

namespace Korvath::Engine::Log {
namespace {

std::atomic<LogType> consoleLevel = LogType::Info;
thread_local bool isRaising = false;

void Print(const LogMessage& message) {
    constexpr const char* labels[] = {"info", "warning", "error", "exception"};
    std::fprintf(stderr, "%s: %s%s%s\n", labels[static_cast<int>(message.Type)], message.Text.c_str(),
                 message.StackTrace.empty() ? "" : "\n", message.StackTrace.c_str());
}

}  // namespace

void Info(std::string text) {
    Write({.Type = LogType::Info, .Text = std::move(text)});
}

void Warning(std::string text) {
    Write({.Type = LogType::Warning, .Text = std::move(text)});
}

void Error(std::string text) {
    Write({.Type = LogType::Error, .Text = std::move(text)});
}

void Exception(const std::exception_ptr& error) {
    Write({.Type = LogType::Exception, .Text = Describe(error), .Error = error});
}

void Write(const LogMessage& message) {
    if (message.Type >= consoleLevel) {
        Print(message);
    }
    if (!std::exchange(isRaising, true)) {
        MessageReceived().ForEach([&](const auto& handler) { RunGuarded([&] { handler(message); }); });
        isRaising = false;
    }
}

Event<const LogMessage&>& MessageReceived() {
    static Immortal<Event<const LogMessage&>> received;
    return *received;
}

LogType SetConsoleLevel(LogType level) {
    return consoleLevel.exchange(level);
}

}  // namespace Korvath::Engine::Log
