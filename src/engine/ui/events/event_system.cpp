/*
 * Runs the input modules that stand on its object and tells objects when they are selected or
 * deselected. In each update every running module is updated, the first that is fit and willing
 * becomes active, and only that one processes input. A system that is not the current one ends up
 * with no active module.
 */
#include "engine/ui/events/event_system.h"

#include "engine/ui/events/input_modules.h"
#include "engine/ui/ui_system.h"

namespace Korvath::Engine {

EventSystem& InputModule::System() const {
    return *Ref(Owner().Get<EventSystem>());
}

EventSystem* EventSystem::Current() {
    return Running().empty() ? nullptr : Running().back();
}

void EventSystem::SetSelectedObject(SceneObject* object) {
    if (auto* previous = _selected.Get(); previous != object) {
        _selected = object;
        UiEvents::Send(previous, &IDeselectHandler::OnDeselect);
        // The handler above may have selected something else, and then `object` must not be told
        // that it is selected.
        if (_selected.Get() == object) {
            UiEvents::Send(object, &ISelectHandler::OnSelect);
        }
    }
}

SceneObject* EventSystem::Raycast(Vector2 position) const {
    return Ui().Raycast(position);
}

void EventSystem::OnCreated() {
    if (!Owner().Get<InputModule>()) {
        Owner().Add<StandaloneInputModule>();
    }
}

void EventSystem::OnDisabled() {
    Rostered::OnDisabled();
    Activate(nullptr);
}

void EventSystem::OnUpdate() {
    InputModule* chosen = nullptr;
    // Both conditions are checked again on each turn, because a module may disable this system or
    // change the components while it updates.
    for (std::size_t i = 0; Current() == this && i < Owner().Components().size(); ++i) {
        if (auto* module = dynamic_cast<InputModule*>(Owner().Components()[i].get()); module && module->IsRunning()) {
            module->UpdateModule();
            if (!chosen && module->IsModuleSupported() && module->ShouldActivateModule()) {
                chosen = module;
            }
        }
    }
    Activate(chosen);
    if (chosen) {
        chosen->Process();
    }
}

void EventSystem::Activate(InputModule* module) {
    if (auto* previous = _activeModule.Get(); previous != module) {
        // Set before the calls, so that a module which asks for the active one already sees the
        // new state.
        _activeModule = module;
        if (previous) {
            previous->DeactivateModule();
        }
        if (module) {
            module->ActivateModule();
        }
    }
}

}  // namespace Korvath::Engine
