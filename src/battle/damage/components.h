#pragma once

#include "battle/basics.h"

namespace Korvath::Battle {

enum class DamageTypeFlags : std::int32_t {
    IgnoreTechnology = 1,
    IgnoreArmor = 2,
    IgnoreDeflect = 4,
    IgnoreCritChance = 8,
    IgnoreShield = 16,
    ShouldMiss = 32,
};
KORVATH_BATTLE_FLAGS(DamageTypeFlags)

enum class DamageType : std::uint8_t { Base, Reflected, OverTime };

namespace DamageTypes {

/// Of the robot's weapon.
struct Flags {
    KORVATH_BATTLE_COMPONENT(DamageTypes.Flags);
    DamageTypeFlags Value{};
};

}  // namespace DamageTypes

// Pending in this step. Whoever pushes an item sets the tag as well.

KORVATH_BATTLE_TAG(DamagedTag);
KORVATH_BATTLE_TAG(HealedTag);

struct DamageInfo {
    KORVATH_BATTLE_ITEM(DamageInfo);
    Entity Source{};
    DamageType Type = DamageType::Base;
    DamageTypeFlags Flags{};
    float Value = 0;
    int TechnologyAdvantageOver = 0;
    int ArmorPiercing = 0;
    Entity SpecialEffectHolder{};
    bool IsMiss = false;
};

struct HealInfo {
    KORVATH_BATTLE_ITEM(HealInfo);
    float Value = 0;
};

// Pending in the next step. These buffers exist only while they wait.

struct DeferredDamageInfo {
    KORVATH_BATTLE_ITEM(DeferredDamageInfo);
    DamageInfo Info{};
};

struct DeferredHealInfo {
    KORVATH_BATTLE_ITEM(DeferredHealInfo);
    HealInfo Info{};
};

// What happened in this step.

/// What was left of a hit after the shield, or would have been of a miss.
struct DamageAttemptInfo {
    KORVATH_BATTLE_ITEM(DamageAttemptInfo);
    float Value = 0;
};

/// In the killer's buffer. Every hit on a robot in the step of its death counts from the fatal one on.
struct KilledInfo {
    KORVATH_BATTLE_ITEM(KilledInfo);
};

// What happened since the presentation last emptied these buffers.

/// What a hit took away.
struct AppliedDamage {
    KORVATH_BATTLE_ITEM(AppliedDamage);
    float Shield = 0;
    float Durability = 0;
    bool IsDead = false;
    Entity Source{};
    DamageType Type = DamageType::Base;
};

/// What a heal gave back.
struct AppliedHeal {
    KORVATH_BATTLE_ITEM(AppliedHeal);
    float Durability = 0;
};

struct DamageMissed {
    KORVATH_BATTLE_ITEM(DamageMissed);
    Entity Source{};
};

}  // namespace Korvath::Battle
