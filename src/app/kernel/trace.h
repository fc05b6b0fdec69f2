/*
 * Formats messages, puts the owner's name in brackets before them and writes them to the engine's
 * log at one of three levels.
 */
#pragma once

#include <string_view>

#include <fmt/core.h>

#include "engine/log.h"

namespace Korvath::App {

/// A class's way into the engine's log: "[MetaService] Connecting...".
class Trace {
public:
    constexpr explicit Trace(std::string_view owner) : _owner(owner) {}

    // The `format_string` type lets the compiler check the placeholders against the arguments.
    template <typename... Args>
    void Info(fmt::format_string<Args...> message, Args&&... args) const {
        Write(Engine::LogType::Info, fmt::format(message, std::forward<Args>(args)...));
    }

    template <typename... Args>
    void Warning(fmt::format_string<Args...> message, Args&&... args) const {
        Write(Engine::LogType::Warning, fmt::format(message, std::forward<Args>(args)...));
    }

    template <typename... Args>
    void Error(fmt::format_string<Args...> message, Args&&... args) const {
        Write(Engine::LogType::Error, fmt::format(message, std::forward<Args>(args)...));
    }

private:
    void Write(Engine::LogType type, std::string_view message) const {
        Engine::Log::Write({.Type = type, .Text = fmt::format("[{}] {}", _owner, message)});
    }

    // A view and not a copy, so the text must outlive the trace, as a string literal does.
    std::string_view _owner;
};

}  // namespace Korvath::App
