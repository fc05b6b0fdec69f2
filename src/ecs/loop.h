#pragma once

#include "ecs/group.h"
#include "ecs/world.h"
#include "platform/event.h"

// All that a system needs:
//
//     class MovementSystem final : public Ecs::ComponentSystem {
//         void Initialize() override { _group = &CreateGroup().Require<Position, Velocity>().ExcludeTag<RootedTag>(); }
//
//         void Execute() override {
//             const auto positions = _group->GetComponentsAccess<Position>();
//             const auto velocities = _group->GetComponents<Velocity>();
//             for (int i = 0; i < _group->Length(); ++i) {
//                 positions[i].Value += velocities[i].Value * TimeDelta();
//             }
//         }
//
//         Ecs::Group* _group = nullptr;
//     };
//
//     auto& loop = world.GetOrCreateLoop<BattleLoop>();
//     loop.AddSystem<MovementSystem>();
//     loop.Execute(0.02F);

namespace Korvath::Ecs {

class LoopBase;

enum class LoopEvent : std::int32_t { BeforeExecute = 1, AfterExecute = 2 };

class ILoopEventListener {
public:
    virtual ~ILoopEventListener() = default;
    virtual void OnEvent(LoopEvent event) = 0;
};

/// Tells listeners that a step begins or has ended. A listener must not step any loop.
class EventManager {
public:
    Subscription Subscribe(LoopEvent event, ILoopEventListener& listener);

    void OnBeforeExecute() const { Dispatch(_beforeTickListeners); }
    void OnAfterExecute() const { Dispatch(_afterTickListeners); }
    void Dispose();

private:
    static void Dispatch(const Event<>& listeners);

    Event<> _beforeTickListeners;
    Event<> _afterTickListeners;
};

/// One rule of the game. A run updates its groups, executes, and gives all scratch memory back, also on a failure.
class SystemBase {
public:
    SystemBase(const SystemBase&) = delete;
    SystemBase& operator=(const SystemBase&) = delete;
    virtual ~SystemBase() = default;

protected:
    /// With `lockWorld`, what the system removes stays readable until its run ends.
    explicit SystemBase(bool lockWorld) : _lockWorld(lockWorld) {}

    /// Called when the system is added to its loop; the accessors below work from then on.
    virtual void Initialize() {}
    /// Called once, when the loop is disposed.
    virtual void Terminate() {}
    virtual void Execute() {}

    /// The group lives as long as the system.
    Group& CreateGroup();
    [[nodiscard]] Ecs::World& World() const;
    /// Scratch memory for this run.
    [[nodiscard]] Ecs::Arena Arena() const;
    [[nodiscard]] LoopBase& OwningLoop() const { return *_loop; }

private:
    friend class LoopBase;

    void Run();
    void Dispose();

    std::vector<std::unique_ptr<Group>> _groups;
    LoopBase* _loop = nullptr;
    bool _lockWorld;
    bool _isDisposed = false;
};

/// Systems in a fixed order. Get one from `World::GetOrCreateLoop`, then add the systems.
class LoopBase : public ILoop {
public:
    void Initialize(Ecs::World& world) override { _world = &world; }
    /// Terminates the systems in their order. The first failure ends it; calling it again goes on with the next.
    void Dispose() override;

    [[nodiscard]] EventManager& Events() { return _eventManager; }

protected:
    void Add(std::unique_ptr<SystemBase> system);
    /// One step. A failing system ends it; the after-step event still fires, and the next step is whole again.
    void Execute();

    [[nodiscard]] Ecs::World& World() const { return *_world; }
    [[nodiscard]] Ecs::Arena Arena() const { return _arena; }

private:
    friend class SystemBase;

    Ecs::World* _world = nullptr;
    NativeMemory::OwnedArena _arena;
    EventManager _eventManager;
    std::vector<std::unique_ptr<SystemBase>> _systems;
    bool _isDisposed = false;
};

inline World& SystemBase::World() const {
    return _loop->World();
}

inline Arena SystemBase::Arena() const {
    return _loop->Arena();
}

template <typename T>
class BasicComponentSystem;

/// A loop whose steps have an input of type `T`: a derived loop writes `LoopData`, then calls `Execute`.
template <typename T>
class BasicLoop : public LoopBase {
public:
    /// The system is initialised at once.
    void AddSystem(std::unique_ptr<BasicComponentSystem<T>> system) { Add(std::move(system)); }

    template <std::derived_from<BasicComponentSystem<T>> System, typename... Args>
    System& AddSystem(Args&&... args) {
        // Owned through the base from the start, so that no smart pointer is instantiated per system.
        auto* system = new System(std::forward<Args>(args)...);
        Add(std::unique_ptr<SystemBase>(system));
        return *system;
    }

protected:
    T LoopData{};

private:
    friend class BasicComponentSystem<T>;
};

/// A system of a `BasicLoop<T>`.
template <typename T>
class BasicComponentSystem : public SystemBase {
protected:
    explicit BasicComponentSystem(bool lockWorld = true) : SystemBase(lockWorld) {}

    [[nodiscard]] T& LoopData() const { return static_cast<BasicLoop<T>&>(OwningLoop()).LoopData; }
};

/// The length of a step in seconds.
struct TimeDelta {
    float Value = 0;
};

/// A loop that is stepped by time.
class Loop : public BasicLoop<TimeDelta> {
public:
    void Execute(float timeDelta) {
        LoopData.Value = timeDelta;
        LoopBase::Execute();
    }
};

/// A system of a `Loop`.
class ComponentSystem : public BasicComponentSystem<TimeDelta> {
protected:
    explicit ComponentSystem(bool lockWorld = true) : BasicComponentSystem(lockWorld) {}

    [[nodiscard]] float& TimeDelta() const { return LoopData().Value; }
};

}  // namespace Korvath::Ecs
