/*
 * Maps the type names found in data to functions that make a default object of that type.
 */
#include "engine/scene/type_registry.h"

#include <fmt/core.h>

#include "engine/runtime.h"

namespace Korvath::Engine {

AuthoredFactory TypeRegistry::Find(std::string_view name) const {
    const auto found = _factories.find(name);
    return found == _factories.end() ? nullptr : found->second;
}

void TypeRegistry::Add(std::string_view name, AuthoredFactory factory) {
    // `try_emplace` keeps an earlier entry, so comparing its factory tells a harmless repeat from
    // a clash.
    if (_factories.try_emplace(std::string(name), factory).first->second != factory) {
        throw InvalidOperationException(fmt::format("Two types are registered as '{}'.", name));
    }
}

TypeRegistry& Types() {
    return Runtime::Current().Get<TypeRegistry>();
}

}  // namespace Korvath::Engine
