#pragma once

#include "battle/battle_system.h"

namespace Korvath::Battle {

// A robot gathers energy until it is charged. Its perk is then ready in every step in which its condition holds, and
// starts in the first of them with a request.

/// Clamps the energy and finds the charged. It runs before the gains, so they may overshoot for one step.
KORVATH_GROUP_SYSTEM(PerkEnergyStateSystem);
KORVATH_GROUP_SYSTEM(PerkEnergyGainPerAttackSystem);
/// Being hit for all of one's durability is worth a full charge.
KORVATH_GROUP_SYSTEM(PerkEnergyGainPerDamageSystem);
KORVATH_GROUP_SYSTEM(PerkEnergyGainPerKillSystem);
KORVATH_GROUP_SYSTEM(PerkEnergyGainPerSecondSystem);

/// Holds back the perks of robots that are not charged.
KORVATH_GROUP_SYSTEM(PerkConditionSystem);
/// Holds back the perks that nobody has asked for, and marks their robots as ready.
KORVATH_GROUP_SYSTEM(PerkLaunchSystem);
/// Spends the charge and the request of perks that have just started.
KORVATH_GROUP_SYSTEM(PerkResetSystem);

// The delay runs for every ready robot, but only one in automatic mode turns it into a request.

KORVATH_GROUP_SYSTEM(AutoPerkStartSystem);
KORVATH_GROUP_SYSTEM(AutoPerkTimerSystem);
KORVATH_GROUP_SYSTEM(AutoPerkLaunchSystem);
KORVATH_GROUP_SYSTEM(AutoPerkStopSystem);

}  // namespace Korvath::Battle
