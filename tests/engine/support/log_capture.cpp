/*
 * Gathers log messages in a list that a subscriber fills and the accessors read, all under one
 * mutex because messages may come from other threads. Construction raises the console level to
 * errors and remembers the former one, which destruction puts back.
 */
#include "engine/support/log_capture.h"

namespace Korvath::Testing {

using Engine::LogMessage;
using Engine::LogType;

// The subscriber's closure shares ownership, so the mutex and the list live as long as either the
// closure or the capture does.
struct LogCapture::Messages {
    std::mutex Mutex;
    std::vector<LogMessage> All;
};

LogCapture::LogCapture()
    : _messages(std::make_shared<Messages>()),
      _consoleLevel(Engine::Log::SetConsoleLevel(LogType::Error)),
      _subscription(Engine::Log::MessageReceived().Subscribe([messages = _messages](const LogMessage& message) {
          const std::lock_guard lock(messages->Mutex);
          messages->All.push_back({.Type = message.Type, .Text = message.Text});
      })) {}

LogCapture::~LogCapture() {
    Engine::Log::SetConsoleLevel(_consoleLevel);
}

std::vector<std::string> LogCapture::Texts(LogType level) const {
    const std::lock_guard lock(_messages->Mutex);
    std::vector<std::string> texts;
    for (const auto& message : _messages->All) {
        if (message.Type >= level) {
            texts.push_back(message.Text);
        }
    }
    return texts;
}

std::vector<std::string> LogCapture::TakeErrors() {
    const std::lock_guard lock(_messages->Mutex);
    std::vector<std::string> texts;
    // Collecting and erasing under one lock means that an error logged meanwhile is kept for the
    // next call.
    std::erase_if(_messages->All, [&](const LogMessage& message) {
        if (message.Type >= LogType::Error) {
            texts.push_back(message.Text);
        }
        return message.Type >= LogType::Error;
    });
    return texts;
}

}  // namespace Korvath::Testing
