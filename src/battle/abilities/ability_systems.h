#pragma once

#include "battle/battle_system.h"

namespace Korvath::Battle {

// An ability becomes a candidate, stays one if its cooldowns and its condition allow, starts, runs and halts. A script
// that fails is logged and troubles no other: its condition counts as false, and a running one stays active.

KORVATH_GROUP_SYSTEM(AbilityCooldownSystem);
/// Makes the abilities of every robot that is able to use them candidates.
KORVATH_GROUP_SYSTEM(AbilityStateSystem);
KORVATH_GROUP_SYSTEM(AbilityConditionSystem);
/// Starts the candidates in order, so the first to set the global cooldown holds back the rest.
KORVATH_GROUP_SYSTEM(AbilityActivationSystem);
KORVATH_GROUP_SYSTEM(AbilityResetSystem);
/// Runs the active abilities, also those of the stunned and the dead.
KORVATH_GROUP_SYSTEM(AbilityApplicationSystem);
/// Begins the local cooldown of those that have stopped.
KORVATH_GROUP_SYSTEM(AbilityHaltSystem);

}  // namespace Korvath::Battle
