#pragma once

#include "battle/basics.h"

namespace Korvath::Battle {

// Every ability is an entity of its own, with these records and an `IAbility`.

KORVATH_BATTLE_TAG(AbilityTag);
/// The robot's first ability. It waits for energy and a request instead of cooldowns.
KORVATH_BATTLE_TAG(IsPerkTag);
/// Still a candidate for starting in this step.
KORVATH_BATTLE_TAG(AbilityCanBeActivatedTag);
KORVATH_BATTLE_TAG(AbilityIsActiveTag);
/// Started, but not yet put into its entry state.
KORVATH_BATTLE_TAG(AbilityNeedResetTag);
/// Stopped, but its own cooldown has not begun yet.
KORVATH_BATTLE_TAG(AbilityHaltedTag);
// The presentation removes these two once it has shown them.
KORVATH_BATTLE_TAG(AbilityStartedTag);
KORVATH_BATTLE_TAG(AbilityStoppedTag);

struct AbilityOwner {
    KORVATH_BATTLE_COMPONENT(AbilityOwner);
    Entity RobotEntity{};
};

/// What `AbilitiesFactory::RegisterDefinition` answered.
struct AbilityDefinitionReference {
    KORVATH_BATTLE_COMPONENT(AbilityDefinitionReference);
    int Index = 0;
};

/// The level of the robot.
struct AbilityLevelData {
    KORVATH_BATTLE_COMPONENT(AbilityLevelData);
    int Level = 0;
};

/// Which of the robot's timers hold the ability back, and the seconds that it puts into them: into the global one,
/// which the robot's abilities share, when it starts, and into the local one when it stops.
struct CooldownReference {
    KORVATH_BATTLE_COMPONENT(CooldownReference);
    static constexpr int NoTimer = -1;

    /// The robot's `CooldownTimer` buffer.
    Ecs::BufferComponentData Timers{};
    int LocalIndex = 0;
    int GlobalIndex = 0;
    float LocalCooldown = 0;
    float GlobalCooldown = 0;
};

// On the robot

/// It runs while above zero, and goes on falling below.
struct CooldownTimer {
    KORVATH_BATTLE_ITEM(CooldownTimer);
    float RemainingTime = 0;
};

/// The robot's abilities in ascending order, so the perk comes first.
struct AbilityItem {
    KORVATH_BATTLE_ITEM(AbilityItem);
    Entity AbilityEntity{};
};

/// The energy is full and stays so until the perk starts.
KORVATH_BATTLE_TAG(PerkHasChargedTag);
/// Starts the perk in the first step in which it is ready.
KORVATH_BATTLE_TAG(PerkLaunchRequestedTag);
/// The robot asks for its perk by itself.
KORVATH_BATTLE_TAG(AutoPerkActiveTag);

/// Seconds until an automatic request. It exists only while the perk is ready.
struct AutoPerkDelayTimer {
    KORVATH_BATTLE_COMPONENT(AutoPerkDelayTimer);
    float Value = 0;
};

}  // namespace Korvath::Battle
