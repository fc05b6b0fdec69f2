#pragma once

#include "battle/battle_system.h"

namespace Korvath::Battle {

// Each ticks at most once in a step. They run after armour, technology and reflection, so those do not touch a tick.

/// The black hole's fixed damage.
KORVATH_GROUP_SYSTEM(EffectAbsoluteDotSystem);

/// Regeneration.
KORVATH_GROUP_SYSTEM(EffectAbsoluteHotSystem);

/// Burning, by a share of the maximum durability.
KORVATH_GROUP_SYSTEM(EffectRelativeDotSystem);

}  // namespace Korvath::Battle
