#pragma once

#include "app/battle/views/presentation_system.h"
#include "battle/abilities/ability.h"

// In the order in which they run. Most are `GroupSystem`s: presentation systems that rest while their group is empty.
namespace Korvath::App {

using Battle::GroupSystem;

/// Asks for the views of new robots.
KORVATH_GROUP_SYSTEM(RobotViewFactorySystem);
/// Ends the views of the dead. A robot that has not had its first step yet keeps its view.
KORVATH_GROUP_SYSTEM(RobotViewAliveCheckSystem);
KORVATH_GROUP_SYSTEM(RobotViewMovementSystem);
KORVATH_GROUP_SYSTEM(RobotViewTargetingSystem);
/// Shows each shot once. Older ones that still fly are tracked only in frames with a new one.
KORVATH_GROUP_SYSTEM(RobotViewShootingSystem);
KORVATH_GROUP_SYSTEM(RobotViewStatusTagsSystem);

/// Starts and stops the effects of abilities and status effects, and shows hits and heals.
class RobotViewVfxSystem final : public PresentationSystem {
public:
    /// The provider must outlive the system's last run.
    explicit RobotViewVfxSystem(const Battle::IAbilityInfoProvider& abilityNames) : _abilityNames(abilityNames) {}

private:
    void Initialize() override;
    void Execute() override;
    void ShowAbilities();
    void ShowStatusEffects();
    void ShowHitsAndHeals();

    const Battle::IAbilityInfoProvider& _abilityNames;
    Ecs::Group* _abilitiesStarted = nullptr;
    Ecs::Group* _abilitiesStopped = nullptr;
    Ecs::Group* _effectsAdded = nullptr;
    Ecs::Group* _effectsRemoved = nullptr;
    Ecs::Group* _damaged = nullptr;
    Ecs::Group* _healed = nullptr;
};

}  // namespace Korvath::App
