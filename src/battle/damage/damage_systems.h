#pragma once

#include "battle/battle_system.h"

namespace Korvath::Battle {

/// Brings in the damage and healing that abilities dealt in the step before.
class DeferredApplicationSystem final : public BattleSystem {
    void Initialize() override;
    void Execute() override;

    Ecs::Group* _damageGroup = nullptr;
    Ecs::Group* _healGroup = nullptr;
};

/// Strengthens hits by a technology that beats the victim's.
class TechnologyAffectionSystem final : public GroupSystem {
public:
    explicit TechnologyAffectionSystem(float technologyAdvantageMultiplier)
        : _technologyAdvantageFactor(technologyAdvantageMultiplier - 1) {}

private:
    Ecs::Group& Select() override;
    void Process(Ecs::Group& group) override;

    float _technologyAdvantageFactor;
};

/// Weakens hits by the armour that they do not pierce.
KORVATH_GROUP_SYSTEM(DamageCalculationSystem);

/// Heals, up to the maximum durability.
KORVATH_GROUP_SYSTEM(HealingApplicationSystem);

/// Takes the step's damage from the shield, then from durability, and reports hits, misses and kills.
KORVATH_GROUP_SYSTEM(DamageApplicationSystem);

}  // namespace Korvath::Battle
