#pragma once

#include "engine/log.h"
#include "platform/event.h"

namespace Korvath::Common {

/// Calls a callback unless it is empty, and logs its failure.
template <typename... Params, typename... Args>
void InvokeSafe(const std::function<void(Params...)>& callback, Args&&... args) {
    try {
        if (callback) {
            callback(args...);
        }
    } catch (...) {
        Engine::Log::Exception(std::current_exception());
    }
}

/// Raises an event so that a failing handler does not stop the others.
template <typename... Params, typename... Args>
void InvokeSafe(const Event<Params...>& event, Args&&... args) {
    event.ForEach([&](const auto& handler) { InvokeSafe(handler, args...); });
}

}  // namespace Korvath::Common
