#pragma once

#include "battle/basics.h"
#include "platform/enum_names.h"

namespace Korvath::Battle {

/// Where an ability puts an effect.
enum class StatusEffectApplicationType { Robot, SpecialShot, SpecialZone };

KORVATH_ENUM(StatusTag, PerkActivated);

/// A mark that abilities set for the presentation.
struct StatusTags {
    KORVATH_BATTLE_ITEM(StatusTags);
    StatusTag Tag{};

    bool operator==(const StatusTags&) const = default;
};

/// An effect that a robot carries, in the order of adding. It exists exactly as long as the effect's component.
struct StatusEffectItem {
    KORVATH_BATTLE_ITEM(StatusEffectItem);
    ComponentType EffectType{};
    /// To end the effect early, set it below zero.
    float RemainingTime = 0;
    /// The entity that the effect keeps alive, if any.
    Entity EffectHolder{};
};

/// How many effects the robot carries.
struct StatusEffectsStats {
    KORVATH_BATTLE_COMPONENT(StatusEffectsStats);
    int BuffsCount = 0;
    int DebuffsCount = 0;
    int OthersCount = 0;
};

// What happened since the presentation last emptied these buffers. A replacement reports nothing.

struct StatusEffectAdded {
    KORVATH_BATTLE_ITEM(StatusEffectAdded);
    ComponentType Type{};
};

struct StatusEffectRemoved {
    KORVATH_BATTLE_ITEM(StatusEffectRemoved);
    ComponentType Type{};
};

struct StatusEffectResisted {
    KORVATH_BATTLE_ITEM(StatusEffectResisted);
    ComponentType Type{};
};

}  // namespace Korvath::Battle
