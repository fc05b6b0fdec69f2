#pragma once

#include "engine/scene/field.h"
#include "engine/scene/roster.h"
#include "engine/ui/events/pointer_events.h"

namespace Korvath::Engine {

class EventSystem;

/// Turns one kind of input into UI events. It stands on the event system's object, which runs one module at a time.
class InputModule : public Component {
public:
    [[nodiscard]] virtual bool IsModuleSupported() const { return true; }
    /// The first module that is supported and wants to becomes the active one.
    [[nodiscard]] virtual bool ShouldActivateModule() const { return IsRunning(); }
    virtual void ActivateModule() {}
    virtual void DeactivateModule() {}
    /// Each frame, for every running module.
    virtual void UpdateModule() {}
    /// Each frame, for the active one.
    virtual void Process() = 0;

protected:
    /// Throws `MissingObjectException` when the object has none.
    [[nodiscard]] EventSystem& System() const;
};

/// Runs the input modules and keeps the selection. The UI answers pointers only while a scene has one. Without a module
/// beside it, it adds a `StandaloneInputModule`.
class EventSystem final : public Rostered<EventSystem> {
public:
    /// Of those that run, the one enabled last; only that one works. Null when there is none.
    [[nodiscard]] static EventSystem* Current();

    void Read(Field& data) override { data.Read("firstSelected", _firstSelected); }

    [[nodiscard]] SceneObject* SelectedObject() const { return _selected.Get(); }
    [[nodiscard]] SceneObject* FirstSelectedObject() const { return _firstSelected.Get(); }
    /// Any object may be selected, or null. The old one is told first.
    void SetSelectedObject(SceneObject* object);

    /// The topmost object that catches a pointer at this pixel, or null.
    [[nodiscard]] SceneObject* Raycast(Vector2 position) const;
    [[nodiscard]] InputModule* ActiveModule() const { return _activeModule.Get(); }

private:
    void OnCreated() override;
    void OnDisabled() override;
    void OnUpdate() override;
    void Activate(InputModule* module);

    Ref<SceneObject> _selected;
    Ref<SceneObject> _firstSelected;
    Ref<InputModule> _activeModule;
};

}  // namespace Korvath::Engine
