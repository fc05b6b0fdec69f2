#pragma once

#include "battle/basics.h"

namespace Korvath::Battle {

/// Can be chosen as a target.
KORVATH_BATTLE_TAG(TargetTag);
/// `CurrentTarget` is valid.
KORVATH_BATTLE_TAG(HasTargetTag);
KORVATH_BATTLE_TAG(TargetInRangeTag);
/// The target is forced for this step.
KORVATH_BATTLE_TAG(LockedTargetTag);
/// Due to look for a target.
KORVATH_BATTLE_TAG(ReAggroTag);
/// Steers in every step. The tag is never taken away.
KORVATH_BATTLE_TAG(RepathTag);

/// It stays when the target is lost; see `HasTargetTag`.
struct CurrentTarget {
    KORVATH_BATTLE_COMPONENT(CurrentTarget);
    Entity Value{};
};

/// The point that the robot aims at and walks to.
struct FireTargetPosition {
    KORVATH_BATTLE_COMPONENT(FireTargetPosition);
    Vector3 Value{};
};

/// How far above its position a robot is aimed at.
struct AimPointOffset {
    KORVATH_BATTLE_COMPONENT(AimPointOffset);
    float Value = 0;
};

/// Seconds until the robot looks for a target again.
struct ReAggroTimer {
    KORVATH_BATTLE_COMPONENT(ReAggroTimer);
    float Value = 0;
};

/// Seconds of walking until the robot begins to steer.
struct RepathTimer {
    KORVATH_BATTLE_COMPONENT(RepathTimer);
    float Value = 0;
};

struct RepathInterval {
    KORVATH_BATTLE_COMPONENT(RepathInterval);
    float Value = 0;
};

/// A robot looks `ScanDistance` ahead, up to `Steps` times, and turns by `StepAngle` radians while it is blocked.
struct RepathSettings {
    KORVATH_BATTLE_COMPONENT(RepathSettings);
    float ScanDistance = 0;
    float StepAngle = 0;
    float Steps = 0;
};

}  // namespace Korvath::Battle
