/*
 * Turns a robot's definition, level and power multiplier into components on its entity, all
 * attached through one lambda.
 */
#include "battle/robots/parameters.h"

#include "battle/definitions/robot_definition.h"
#include "battle/robots/components.h"
#include "ecs/world.h"

namespace Korvath::Battle::Parameters {

void ExposeParameters(Ecs::World& world, Entity robotEntity, const RobotDefinition& definition, int level,
                      float powerScalingMultiplier) {
    // The type of the argument chooses the component. Inside this namespace `Armor` or `Speed`
    // means the parameter, not the modification of the same name.
    const auto add = [&](auto component) { world.AddComponent(robotEntity, component); };
    // A durability of 200 at this level and a multiplier of 1.5 give 300.
    add(MaxDurability{definition.GetDurability(level) * powerScalingMultiplier});
    // `ResetParametersSystem` copies this into `Shield`, so a robot comes to life without a shield
    // unless the maximum is raised before that.
    add(MaxShield{0});
    // The values fill the fields by position, so their order has to match the struct.
    add(Armor{definition.GetArmor(level), definition.armorCoefficient, definition.minArmorDamageMult});
    add(ArmorPiercing{definition.GetArmorPiercing(level)});
    add(FireRange{definition.fireRange, definition.fireRangeOverlap});
    add(ProjectileSpeed{definition.projectileSpeed});
    add(AttackDamage{definition.GetAttackDamage(level) * powerScalingMultiplier, definition.critChance,
                     definition.critFactor});
    add(Accuracy{definition.accuracy});
    add(Deflection{definition.deflection, definition.deflectChanceCap});
    add(DebuffEfficiency{definition.debuffEfficiency});
    add(DebuffDefence{definition.debuffDefence, definition.debuffResistCoef});
    add(Speed{definition.speed});
    add(Weight{definition.weight});
    add(ReAggro{definition.reAggroPeriod, definition.reAggroDelay, definition.reAggroRadius});
    add(FireRate{definition.fireRate});
    add(PerkEnergyMax{definition.perkEnergyMax});
    add(AutoPerkDelay{definition.autoPerkDelay});
}

}  // namespace Korvath::Battle::Parameters
