#include "common/singleton_behavior.h"

#include <fmt/core.h>

#include "engine/log.h"

namespace Korvath::Common {

void Detail::LogSingleton(std::string_view type, std::string_view what, const Engine::Component& component) {
    Engine::Log::Info(fmt::format("[{}] {} '{}'", ShortTypeName(type), what, component.Owner().Name()));
}

}  // namespace Korvath::Common
