#pragma once

#include "battle/basics.h"
#include "ecs/view.h"

namespace Korvath::Battle {

/// Destroyed by the next `WaveCleanupView::CleanUpWorld`.
KORVATH_BATTLE_TAG(OneWaveLifeTag);
/// Lost when `TimeToAct` runs out.
KORVATH_BATTLE_TAG(ActiveTag);

struct TimeToAct {
    KORVATH_BATTLE_COMPONENT(TimeToAct);
    float RemainingTime = 0;
};

/// The entity is destroyed when it runs out.
struct TimeToLive {
    KORVATH_BATTLE_COMPONENT(TimeToLive);
    float RemainingTime = 0;
};

/// The entity is destroyed at the end of a step in which nobody holds it.
struct RefDependent {
    KORVATH_BATTLE_COMPONENT(RefDependent);
    int RefCounter = 0;

    // Both add the component if it is missing.
    static void IncreaseRefCounter(Ecs::World& world, Entity entity);
    static void DecreaseRefCounter(Ecs::World& world, Entity entity);
};

namespace WorldExtensions {

Entity CreateOneWaveEntity(Ecs::World& world);

}  // namespace WorldExtensions

/// Clears the arena between two waves. It must not outlive its world.
class WaveCleanupView {
public:
    explicit WaveCleanupView(Ecs::World& world);

    void CleanUpWorld();
    void Dispose() { _cleanupView.Dispose(); }

private:
    Ecs::World& _world;
    Ecs::View _cleanupView;
};

}  // namespace Korvath::Battle
