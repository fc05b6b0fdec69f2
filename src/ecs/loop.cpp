/*
 * Steps a loop: Execute raises the before event, runs the systems in the order they were added and
 * raises the after event even on a failure. Each Run updates the system's groups ahead of its own
 * Execute and then clears the scratch arenas.
 */
#include "ecs/loop.h"

#include <optional>

namespace Korvath::Ecs {
namespace {

/// Unlike a scope guard's action, `finally` may throw; its failure then takes the place of the body's.
template <typename Body, typename Finally>
void TryFinally(Body body, Finally finally) {
    // The call for the normal path stands outside the try, so a throwing finally is not run a
    // second time.
    try {
        body();
    } catch (...) {
        finally();
        throw;
    } finally();
}

}  // namespace

Subscription EventManager::Subscribe(LoopEvent event, ILoopEventListener& listener) {
    auto& listeners = event == LoopEvent::BeforeExecute ? _beforeTickListeners : _afterTickListeners;
    // The listener is held by reference and must stay alive while it is subscribed.
    return listeners.Subscribe([event, &listener] { listener.OnEvent(event); });
}

void EventManager::Dispose() {
    _beforeTickListeners.Clear();
    _afterTickListeners.Clear();
}

void EventManager::Dispatch(const Event<>& listeners) {
    // One flag for all event managers, so a listener that steps another loop throws too. That
    // throw comes before the guard exists, so the outer dispatch stays marked as busy.
    static bool isBusy = false;
    if (std::exchange(isBusy, true)) {
        throw InvalidOperationException("Trying to dispatch event twice");
    }
    const ScopeExit done([] { isBusy = false; });
    listeners.Raise();
}

Group& SystemBase::CreateGroup() {
    return *_groups.emplace_back(std::make_unique<Group>(World()));
}

void SystemBase::Run() {
    // Released whatever ends the run, also a failure to give the scratch memory back.
    std::optional<WorldLock> lock;
    if (_lockWorld) {
        lock.emplace(World());
    }
    TryFinally(
        [this] {
            for (const auto& group : _groups) {
                group->UpdateIndex();
            }
            Execute();
        },
        [this] {
            // The first arena is shared by the loop's systems and the second belongs to the world,
            // so no slice from either may be kept for a later run.
            Arena().Clear();
            World().ViewArena().Clear();
        });
    if (lock) {
        lock->Release();
    }
}

void SystemBase::Dispose() {
    // Marked before Terminate, so a system that throws there is passed over when the loop is
    // disposed again.
    if (std::exchange(_isDisposed, true)) {
        return;
    }
    Terminate();
    for (const auto& group : _groups) {
        group->Dispose();
    }
}

void LoopBase::Add(std::unique_ptr<SystemBase> system) {
    if (_world == nullptr) {
        throw InvalidOperationException("A loop needs its world before its systems");
    }
    // Must precede Initialize, since World and Arena reach through this pointer.
    system->_loop = this;
    _systems.emplace_back(std::move(system))->Initialize();
}

void LoopBase::Execute() {
    if (_isDisposed) {
        throw ObjectDisposedException("The loop is disposed");
    }
    TryFinally(
        [this] {
            World().ViewArena().Clear();
            _eventManager.OnBeforeExecute();
            // A system that is added meanwhile waits for the next step.
            for (std::size_t i = 0, count = _systems.size(); i < count && !_isDisposed; ++i) {
                // Looked up by index because a running system may add others and so move the
                // vector's storage.
                _systems[i]->Run();
            }
        },
        [this] { _eventManager.OnAfterExecute(); });
}

void LoopBase::Dispose() {
    // Set first, so that a step in progress stops after the current system.
    _isDisposed = true;
    for (std::size_t i = 0; i < _systems.size(); ++i) {
        _systems[i]->Dispose();
    }
    _eventManager.Dispose();
}

}  // namespace Korvath::Ecs
