#pragma once

#include "battle/battle_system.h"

namespace Korvath::Battle {

/// Takes `ActiveTag` from entities whose time is up.
KORVATH_GROUP_SYSTEM(TimeToActSystem);

/// Destroys entities whose time is up.
KORVATH_GROUP_SYSTEM(TimeToLiveSystem);

/// Destroys entities that nobody holds.
KORVATH_GROUP_SYSTEM(RefDependentSystem);

}  // namespace Korvath::Battle
