#pragma once

#include <string>
#include <vector>

#include "bindings/collection_extensions.h"
#include "bindings/views/binding.h"
#include "engine/scene/support/scene_test.h"

namespace Korvath::Testing {

/// Collects, as "object: path", the authored bindings that find no view model while it lives.
struct UnresolvedBindings {
    std::vector<std::string> Paths;
    Subscription Listening =
        Bindings::Binding::Unresolved().Subscribe([this](const Engine::SceneObject& object, std::string_view path) {
            Paths.push_back(object.Path().append(": ").append(path));
        });
};

/// A screen made from data in the running engine, whose root has a view model.
struct BoundScreen {
    explicit BoundScreen(std::string_view text);

    template <typename T>
    [[nodiscard]] T& Get(std::string_view name) const {
        return *Engine::Ref(Engine::Ref(Root.Find(name))->Get<T>());
    }

    /// The texts of the labels that show, in order, joined by spaces.
    [[nodiscard]] std::string Shown() const;

    Engine::SceneObject& Root;
    Bindings::ViewModel& Model;
};

}  // namespace Korvath::Testing
