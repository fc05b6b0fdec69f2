#pragma once

#include "battle/basics.h"
#include "platform/enum_names.h"

namespace Korvath::Battle {

KORVATH_ENUM(SpecialZoneType, FlamingArea, BlackHole, SupportBeacon, MortarExplosion = 100, RepairMode = 101);
KORVATH_ENUM(SpecialZoneAppliesTo, All, Allies, Enemies);

/// The presentation has yet to show the zone.
KORVATH_BATTLE_TAG(LoadSpecialZoneViewTag);

/// While it has `ActiveTag`, it gives its effects to the robots that touch its `Position` and `Radius`.
struct SpecialZone {
    KORVATH_BATTLE_COMPONENT(SpecialZone);
    SpecialZoneType Type{};
    int TeamId = 0;
    SpecialZoneAppliesTo AppliesTo{};
};

/// An effect of a zone. The zone also carries a component of that type, with the values.
struct SpecialZoneEffectList {
    KORVATH_BATTLE_ITEM(SpecialZoneEffectList);
    ComponentType Type{};
};

}  // namespace Korvath::Battle
