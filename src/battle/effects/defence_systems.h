#pragma once

#include "battle/battle_system.h"
#include "battle/damage/damage_dealer.h"

namespace Korvath::Battle {

/// Raises shield and maximum shield, once for each shield effect.
KORVATH_GROUP_SYSTEM(EffectShieldSystem);

/// Takes back what is left of that when the effect has ended.
KORVATH_GROUP_SYSTEM(EffectAdditionalShieldEndedSystem);

/// Moves all hits on a robot to the first allied protector in reach.
class EffectProtectSystem final : public GroupSystem {
    Ecs::Group& Select() override;
    void Process(Ecs::Group& group) override;

    Ecs::Group* _otherGroup = nullptr;
};

/// Answers direct hits. Reflected damage and damage over time are not sent back.
class EffectReflectDamageSystem final : public GroupSystem {
    Ecs::Group& Select() override;
    void Process(Ecs::Group& group) override;

    DamageDealer _dealer;
};

/// Turns all damage of the step into one heal.
KORVATH_GROUP_SYSTEM(EffectAbsorbSystem);

}  // namespace Korvath::Battle
