#pragma once

#include "battle/battle_system.h"
#include "battle/damage/damage_dealer.h"

namespace Korvath::Battle {

/// Schedules shots at each robot's fire rate, from the first time it has a target in range.
class ShootingTimerSystem final : public BattleSystem {
    void Initialize() override;
    void Execute() override;

    Ecs::Group* _idleGroup = nullptr;
    Ecs::Group* _group = nullptr;
};

/// Fires the scheduled shots of robots with a target in range. Those of one step are all critical, or none.
KORVATH_GROUP_SYSTEM(ProjectileEmissionSystem);

/// Lands a projectile on its target when its time is up, wherever the target is and whoever has died meanwhile.
class ProjectileCollisionSystem final : public GroupSystem {
    Ecs::Group& Select() override;
    void Process(Ecs::Group& group) override;

    DamageDealer _dealer;
};

}  // namespace Korvath::Battle
