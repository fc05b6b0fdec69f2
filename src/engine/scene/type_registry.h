#pragma once

#include <string>
#include <unordered_map>

#include "engine/scene/object.h"
#include "platform/text.h"

namespace Korvath::Engine {

using AuthoredFactory = std::unique_ptr<Authored> (*)();

template <typename T>
std::unique_ptr<Authored> MakeAuthored() {
    return std::make_unique<T>();
}

/// The components, assets and other types that data may name. Each folder has one `Register...Types()` that fills it.
class TypeRegistry {
public:
    /// Adding a type again is harmless; giving its name to another is an `InvalidOperationException`.
    template <typename T>
    void Add(std::string_view name) {
        Add(name, &MakeAuthored<T>);
    }

    /// Null for an unknown name.
    [[nodiscard]] AuthoredFactory Find(std::string_view name) const;

private:
    void Add(std::string_view name, AuthoredFactory factory);

    std::unordered_map<std::string, AuthoredFactory, Text::Hash, std::equal_to<>> _factories;
};

/// The registry of the running engine.
[[nodiscard]] TypeRegistry& Types();

}  // namespace Korvath::Engine
