/*
 * Registers the engine's and the bindings' types, spawns a screen from text and exposes its root,
 * view model and label texts to tests.
 */
#include "bindings/views/support/bound_screen.h"

#include "bindings/views/registration.h"
#include "engine/animation/animation_types.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets/label.h"
#include "platform/text.h"

namespace Korvath::Testing {
namespace {

Engine::SceneObject& SpawnWithBindings(std::string_view text) {
    // Spawn runs inside the constructor's initializer list, so registration has to happen here,
    // ahead of it.
    Engine::RegisterUiTypes();
    Engine::RegisterAnimationTypes();
    Bindings::RegisterBindingTypes();
    return Spawn(text);
}

}  // namespace

BoundScreen::BoundScreen(std::string_view text)
    : Root(SpawnWithBindings(text)), Model(*Engine::Ref(Root.Get<Bindings::ViewModel>())) {}

std::string BoundScreen::Shown() const {
    return Text::Join(Root.GetAllInChildren<Engine::Label>(), " ", &Engine::Label::Text);
}

}  // namespace Korvath::Testing
