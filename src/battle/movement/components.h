#pragma once

#include "battle/robots/components.h"
#include "battle/targeting/components.h"

namespace Korvath::Battle {

KORVATH_BATTLE_TAG(MovingTag);
/// Gets the `Interpolation` records in its first step.
KORVATH_BATTLE_TAG(InterpolatedTag);

struct MoveDirection {
    KORVATH_BATTLE_COMPONENT(MoveDirection);
    Vector3 Value{};
};

/// The arena of the current wave, on an entity of its own.
struct WaveData {
    KORVATH_BATTLE_COMPONENT(WaveData);
    Vector3 PlayerSpawnCenter{};
    Vector3 EnemySpawnCenter{};
    Vector3 ArenaCenter{};
    /// Degrees.
    Vector3 ArenaAngles{};
    /// World x and z, before the arena is turned about its centre.
    Engine::Rect ArenaBorders{};
};

/// The values from the start of the step, for the presentation to blend from.
namespace Interpolation {

struct Position {
    KORVATH_BATTLE_COMPONENT(Interpolation.Position);
    Battle::Position Value{};
};

struct MoveDirection {
    KORVATH_BATTLE_COMPONENT(Interpolation.MoveDirection);
    Battle::MoveDirection Value{};
};

struct FireTargetPosition {
    KORVATH_BATTLE_COMPONENT(Interpolation.FireTargetPosition);
    Battle::FireTargetPosition Value{};
};

}  // namespace Interpolation

}  // namespace Korvath::Battle
