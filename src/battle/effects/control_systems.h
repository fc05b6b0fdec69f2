#pragma once

#include <vector>

#include "battle/battle_system.h"
#include "battle/robots/modifications.h"

namespace Korvath::Battle {

/// Lifts robots out of the fight, at their flying speed.
KORVATH_GROUP_SYSTEM(EffectAirSupportSystem);

/// Turns the effects without values into `Modifications::Flags`.
class EffectFlagsSystem final : public BattleSystem {
public:
    static void Apply(Ecs::Group& group, ModificationsFlags setFlags);

private:
    void Initialize() override;
    void Execute() override;

    std::vector<std::pair<Ecs::Group*, ModificationsFlags>> _flagsByGroup;
};

/// Pulls robots toward a point, also those that cannot walk.
KORVATH_GROUP_SYSTEM(EffectAttractToSystem);

/// Locks provoked robots on their provoker for this step.
KORVATH_GROUP_SYSTEM(EffectProvokeSystem);

// These four act on the projectiles fired in this step.

KORVATH_GROUP_SYSTEM(EffectPunishSystem);
KORVATH_GROUP_SYSTEM(EffectBlindSystem);
KORVATH_GROUP_SYSTEM(EffectOverloadSystem);
KORVATH_GROUP_SYSTEM(EffectSpecialShotSystem);

}  // namespace Korvath::Battle
