/*
 * Moves a component through created, enabled, disabled and destroyed, calling each callback on the
 * change of a flag. Creation and enabling are separate steps, so a caller can create a whole group
 * before it enables any of it. Each flag changes before its callback runs, so a callback that
 * calls back in sees the new state.
 */
#include "engine/scene/component.h"

#include "engine/scene/stage.h"
#include "platform/task_owner.h"
#include "platform/unhandled.h"

namespace Korvath::Engine {

void ThrowMissingObject() {
    throw MissingObjectException("The object is not set, or has been destroyed.");
}

Component::Component() = default;

Component::~Component() = default;

void Component::SetEnabled(bool isEnabled) {
    _isEnabled = isEnabled;
    DisableIfDue();
    EnableIfDue();
}

void Component::Destroy() {
    // Setting the flag first makes ShouldRun false, which lets DisableIfDue act, and turns a
    // nested Destroy into a no-op.
    if (std::exchange(_isDying, true)) {
        return;
    }
    DisableIfDue();
    NotifyDestroyed();
    MarkDestroyed();
    // Comes last, since the owner may free this component here.
    _owner->Remove(*this);
}

TaskOwner& Component::Tasks() {
    if (!_tasks) {
        _tasks = std::make_unique<TaskOwner>();
    }
    return *_tasks;
}

void Component::CreateIfActive() {
    if (!_isCreated && !_isDying && _owner->IsActiveInHierarchy()) {
        _isCreated = true;
        RunGuarded([this] { OnCreated(); });
    }
}

void Component::EnableIfDue() {
    if (_isCreated && !_isRunning && ShouldRun()) {
        _isRunning = true;
        Scenes().Enlist(*this);
        RunGuarded([this] { OnEnabled(); });
    }
}

void Component::DisableIfDue() {
    if (_isRunning && !ShouldRun()) {
        _isRunning = false;
        RunGuarded([this] { OnDisabled(); });
    }
}

void Component::NotifyDestroyed() {
    _isDying = true;
    // OnDestroyed is skipped for a component that was never created, but its tasks are cleared
    // either way.
    if (std::exchange(_isCreated, false)) {
        RunGuarded([this] { OnDestroyed(); });
    }
    if (_tasks) {
        _tasks->Clear();
    }
}

bool Component::ShouldRun() const {
    return _isEnabled && !_isDying && _owner->IsActiveInHierarchy();
}

}  // namespace Korvath::Engine
