#pragma once

#include "battle/damage/components.h"

namespace Korvath::Battle {

/// A shot fell due in this step, with or without a target in range.
KORVATH_BATTLE_TAG(ShotTag);
/// The shots of this step became the last items of the robot's `ProjectileData`.
KORVATH_BATTLE_TAG(EmittedTag);

/// Seconds gathered toward the next shot.
struct ShootingTimer {
    KORVATH_BATTLE_COMPONENT(ShootingTimer);
    float Value = 0;
};

/// A shot that fell due `Age` seconds before the end of this step.
struct ScheduledShot {
    KORVATH_BATTLE_ITEM(ScheduledShot);
    float Age = 0;
};

struct ShotCounter {
    KORVATH_BATTLE_COMPONENT(ShotCounter);
    std::uint32_t TotalShots = 0;
};

/// A shot in flight, in its shooter's buffer, by ascending id. The buffer goes when its last one lands.
struct ProjectileData {
    KORVATH_BATTLE_ITEM(ProjectileData);
    std::uint32_t Id = 0;
    Vector3 TargetPosition{};
    Entity Target{};
    float Speed = 0;
    float RemainingLifetime = 0;
    float Damage = 0;
    int ArmorPiercing = 0;
    bool IsCrit = false;
    int Accuracy = 0;
    Entity SpecialEffectHolder{};
    int TechnologyAdvantageOver = 0;
    DamageTypeFlags Flags{};
};

}  // namespace Korvath::Battle
