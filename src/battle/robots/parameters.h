#pragma once

#include "battle/basics.h"

namespace Korvath::Battle {

struct RobotDefinition;

/// The statistics of a robot at its level. Only `MaxShield` changes during a battle.
namespace Parameters {

/// The next step brings the robot to life, at full health and without perk energy.
struct ResetTag {
    KORVATH_BATTLE_RECORD(TagName, Parameters.ResetTag);
};

struct MaxDurability {
    KORVATH_BATTLE_COMPONENT(Parameters.MaxDurability);
    float Value = 0;
};

struct MaxShield {
    KORVATH_BATTLE_COMPONENT(Parameters.MaxShield);
    float Value = 0;
};

struct Speed {
    KORVATH_BATTLE_COMPONENT(Parameters.Speed);
    float Value = 0;
};

/// A robot looks for a nearer enemy within `Radius` every `Period`, and `Delay` after it has lost its target.
struct ReAggro {
    KORVATH_BATTLE_COMPONENT(Parameters.ReAggro);
    float Period = 0;
    float Delay = 0;
    float Radius = 0;
};

struct Armor {
    KORVATH_BATTLE_COMPONENT(Parameters.Armor);
    int Value = 0;
    float Coefficient = 0;
    float MinMultiplier = 0;
};

struct ArmorPiercing {
    KORVATH_BATTLE_COMPONENT(Parameters.ArmorPiercing);
    int Value = 0;
};

/// Each point above the shooter's accuracy is one percent of misses, up to the chance `Cap`.
struct Deflection {
    KORVATH_BATTLE_COMPONENT(Parameters.Deflection);
    int Value = 0;
    float Cap = 0;
};

struct FireRange {
    KORVATH_BATTLE_COMPONENT(Parameters.FireRange);
    float Value = 0;
    float Overlap = 0;
};

/// Shots per second.
struct FireRate {
    KORVATH_BATTLE_COMPONENT(Parameters.FireRate);
    float Value = 0;
};

struct ProjectileSpeed {
    KORVATH_BATTLE_COMPONENT(Parameters.ProjectileSpeed);
    float Value = 0;
};

/// `Value` is per second. A critical hit adds `CritFactor` times its damage.
struct AttackDamage {
    KORVATH_BATTLE_COMPONENT(Parameters.AttackDamage);
    float Value = 0;
    float CritChance = 0;
    float CritFactor = 0;
};

struct Accuracy {
    KORVATH_BATTLE_COMPONENT(Parameters.Accuracy);
    int Value = 0;
};

struct DebuffEfficiency {
    KORVATH_BATTLE_COMPONENT(Parameters.DebuffEfficiency);
    int Value = 0;
};

/// Each point above the attacker's efficiency is `Coef` percent of resists.
struct DebuffDefence {
    KORVATH_BATTLE_COMPONENT(Parameters.DebuffDefence);
    int Value = 0;
    float Coef = 0;
};

struct PerkEnergyMax {
    KORVATH_BATTLE_COMPONENT(Parameters.PerkEnergyMax);
    int Value = 0;
};

/// Seconds.
struct AutoPerkDelay {
    KORVATH_BATTLE_COMPONENT(Parameters.AutoPerkDelay);
    float Value = 0;
};

/// Gives the robot all of the above but the tag, and its `Weight`. The multiplier scales durability and damage.
void ExposeParameters(Ecs::World& world, Entity robotEntity, const RobotDefinition& definition, int level,
                      float powerScalingMultiplier);

}  // namespace Parameters

}  // namespace Korvath::Battle
