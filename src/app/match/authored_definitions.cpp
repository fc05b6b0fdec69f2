/*
 * Fills the battle's definition structs from the fields of an asset, with one `ReadValue` overload
 * for each struct. The ids of definitions and the keys of options go through `Require`, other
 * fields through `Read`. The quoted names are the asset's format: renaming one here means changing
 * the data too.
 */
#include "app/match/authored_definitions.h"

namespace Korvath::Battle {

void ReadValue(Engine::Field& data, RobotDefinition& robot) {
    data.Require("id", robot.id);
    data.Read("view", robot.view);
    data.Read("speed", robot.speed);
    data.Read("weight", robot.weight);
    data.Read("reAggroPeriod", robot.reAggroPeriod);
    data.Read("reAggroDelay", robot.reAggroDelay);
    data.Read("reAggroRadius", robot.reAggroRadius);
    data.Read("fireRange", robot.fireRange);
    data.Read("fireRangeOverlap", robot.fireRangeOverlap);
    data.Read("fireRate", robot.fireRate);
    data.Read("projectileSpeed", robot.projectileSpeed);
    data.Read("critChance", robot.critChance);
    data.Read("critFactor", robot.critFactor);
    data.Read("accuracy", robot.accuracy);
    data.Read("deflection", robot.deflection);
    data.Read("deflectChanceCap", robot.deflectChanceCap);
    data.Read("debuffEfficiency", robot.debuffEfficiency);
    data.Read("debuffDefence", robot.debuffDefence);
    data.Read("debuffResistCoef", robot.debuffResistCoef);
    data.Read("armorCoefficient", robot.armorCoefficient);
    data.Read("minArmorDamageMult", robot.minArmorDamageMult);
    data.Read("perk", robot.perk);
    data.Read("perkEnergyMax", robot.perkEnergyMax);
    data.Read("perkEnergyPerAttack", robot.perkEnergyPerAttack);
    data.Read("perkEnergyPerSecond", robot.perkEnergyPerSecond);
    data.Read("perkEnergyPerKill", robot.perkEnergyPerKill);
    data.Read("autoPerkDelay", robot.autoPerkDelay);
    data.Read("technology", robot.technology);
    data.Read("type", robot.type);
    data.Read("rarity", robot.rarity);
    data.Read("damageType", robot.damageType);
    data.Read("baseDurability", robot.baseDurability);
    data.Read("baseAttackDamage", robot.baseAttackDamage);
    data.Read("basePower", robot.basePower);
    data.Read("baseArmor", robot.baseArmor);
    data.Read("baseArmorPiercing", robot.baseArmorPiercing);
    // Derived and not authored, so it has to come after `technology` is read. Text that does not
    // parse as a technology becomes `Undefined` instead of an error.
    robot.technologyInt =
        static_cast<int>(TryParseEnum<Technologies>(robot.technology).value_or(Technologies::Undefined));
}

void ReadValue(Engine::Field& data, Option& option) {
    data.Require("key", option.key);
    data.Read("locFormatOrder", option.locFormatOrder);
    // The asset's name for it lacks the member's underscore.
    data.Read("value", option._value);
}

void ReadValue(Engine::Field& data, AbilityDefinition& ability) {
    // The catalog indexes abilities by this id.
    data.Require("id", ability.id);
    data.Read("source", ability.source);
    data.Read("options", ability.options);
}

void ReadValue(Engine::Field& data, TechnologyDefinition& technology) {
    data.Require("id", technology.id);
    // Both names stay text here. The catalog turns them into enum numbers when it is filled, and
    // leaves out a pair in which either name does not parse.
    data.Read("advantageOver", technology.advantageOver);
}

void ReadValue(Engine::Field& data, DamageTypeDefinition& damageType) {
    data.Require("id", damageType.id);
    // Kept as text, with names separated by `|`. The catalog reads `IgnoreArmor|IgnoreShield` as 2
    // + 16 = 18.
    data.Read("flags", damageType.flags);
}

void ReadValue(Engine::Field& data, BattleDefinition::Robot& robot) {
    // Not required, unlike the id of a definition: a robot with an empty id counts as zero in a
    // team's total power.
    data.Read("id", robot.id);
    data.Read("level", robot.level);
    data.Read("perkAbility", robot.perkAbility);
    data.Read("moduleAbilities", robot.moduleAbilities);
    data.Read("spawnPointIndex", robot.spawnPointIndex);
}

void ReadValue(Engine::Field& data, BattleDefinition::Wave& wave) {
    // A wave brings its own enemy name and level, next to the levels that its robots carry.
    data.Read("enemyName", wave.enemyName);
    data.Read("enemyLevel", wave.enemyLevel);
    data.Read("powerScaleMultiplayer", wave.powerScaleMultiplayer);
    data.Read("enemyRobots", wave.enemyRobots);
}

void ReadValue(Engine::Field& data, BattleDefinition& battle) {
    data.Read("gameMode", battle.gameMode);
    data.Read("playerRobots", battle.playerRobots);
    data.Read("robotsToSpawn", battle.robotsToSpawn);
    data.Read("enemyWaves", battle.enemyWaves);
}

}  // namespace Korvath::Battle
