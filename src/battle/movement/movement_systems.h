#pragma once

#include "battle/battle_system.h"

namespace Korvath::Battle {

/// Gives new interpolated entities their `Interpolation` records.
KORVATH_GROUP_SYSTEM(InterpolationInitializeSystem);

/// Remembers the values from the start of the step.
KORVATH_GROUP_SYSTEM(InterpolationShiftSystem);

/// Walks robots along their direction.
KORVATH_GROUP_SYSTEM(MotionSystem);

/// Pushes overlapping bodies apart, a deep overlap over several steps.
KORVATH_GROUP_SYSTEM(AntiCollisionSystem);

/// Keeps whole bodies inside the arena.
class ArenaBorderSystem final : public BattleSystem {
public:
    /// Anticlockwise, in degrees.
    [[nodiscard]] static Engine::Vector2 RotatePointAroundPivot(Engine::Vector2 point, Engine::Vector2 pivot,
                                                                float angle);

private:
    void Initialize() override;
    void Execute() override;

    Ecs::Group* _waves = nullptr;
    Ecs::Group* _robots = nullptr;
};

/// Sets robots without a target in range walking again.
KORVATH_GROUP_SYSTEM(ContinueMotionSystem);

}  // namespace Korvath::Battle
