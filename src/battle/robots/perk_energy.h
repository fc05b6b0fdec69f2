#pragma once

#include "battle/basics.h"

namespace Korvath::Battle {

struct PerkEnergy {
    KORVATH_BATTLE_COMPONENT(PerkEnergy);
    float Value = 0;
};

/// Per shot.
struct PerkEnergyPerAttack {
    KORVATH_BATTLE_COMPONENT(PerkEnergyPerAttack);
    int Value = 0;
};

struct PerkEnergyPerSecond {
    KORVATH_BATTLE_COMPONENT(PerkEnergyPerSecond);
    int Value = 0;
};

struct PerkEnergyPerKill {
    KORVATH_BATTLE_COMPONENT(PerkEnergyPerKill);
    int Value = 0;
};

/// The perk could have started in this step, but nobody asked for it.
KORVATH_BATTLE_TAG(PerkReadyForLaunchTag);

}  // namespace Korvath::Battle
