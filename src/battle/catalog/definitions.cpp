/*
 * Turns catalog blueprints into the definitions that the battle works with. Plain values are
 * copied across, and values that grow with level become functions bound to copies of their source,
 * so those functions do not depend on the caller's blueprint. A robot's definition also takes in
 * the settings that are not specific to one robot, such as caps and armor coefficients.
 */
#include "battle/catalog/definitions.h"

#include <cmath>

#include "game_model/catalog/blueprints.h"
#include "game_model/catalog/kvt_settings.h"

namespace Korvath::Battle {

using namespace GameModel;

namespace {

/// The name must match in case too.
Technologies TechnologyNamed(const std::string& name) {
    // Parsing alone may accept other spellings, so the member is turned back into its name and
    // compared. Text that differs from it, or names no member, gives Undefined.
    const auto technology = TryParseEnum<Technologies>(name);
    return technology && NameOf(*technology) == name ? *technology : Technologies::Undefined;
}

/// A chance that is no number never comes true; a cap that is no number caps nothing.
float CritChanceOf(float chance, float cap) {
    // A chance of 0.9 with a cap of 0.75 gives 0.75, and a chance of -0.2 gives 0. NaN has to be
    // caught first, because fmin returns its other operand and would turn a NaN chance into the
    // full cap.
    return std::isnan(chance) ? 0 : std::fmax(std::fmin(chance, cap), 0.0f);
}

}  // namespace

// The crit chance is capped here, once, while the deflect cap goes along as a field of its own,
// next to the unchanged deflection.
RobotDefinition CreateDefinition(const RobotBlueprint& blueprint, const KvtSettings& settings) {
    // The five scaling functions below share this one copy, which lives as long as any of them
    // does.
    const auto kept = std::make_shared<const RobotBlueprint>(blueprint);
    return {
        .id = blueprint.Id.Value(),
        .view = blueprint.View,
        .speed = blueprint.Speed,
        .weight = blueprint.Weight,
        .reAggroPeriod = settings.ReAggroPeriod(),
        .reAggroDelay = settings.ReAggroDelay(),
        .reAggroRadius = blueprint.ReAggroRadius,
        .fireRange = static_cast<float>(blueprint.FireRange),
        .fireRangeOverlap = static_cast<float>(blueprint.FireRangeOverlap),
        .fireRate = blueprint.FireRate,
        .projectileSpeed = static_cast<float>(blueprint.ProjectileSpeed),
        .critChance = CritChanceOf(blueprint.CritChance, settings.CritChanceCap()),
        .critFactor = blueprint.CritFactor,
        .accuracy = blueprint.Accuracy,
        .deflection = blueprint.Deflection,
        .deflectChanceCap = settings.DeflectChanceCap(),
        .debuffEfficiency = blueprint.DebuffEfficiency,
        .debuffDefence = blueprint.DebuffDefence,
        .debuffResistCoef = settings.DebuffResistCoef(),
        .armorCoefficient = settings.ArmorCoefficient(),
        .minArmorDamageMult = settings.MinArmorDamageMult(),
        .perk = blueprint.PerkId,
        .perkEnergyMax = blueprint.PerkEnergyMax,
        .perkEnergyPerAttack = blueprint.PerkEnergyPerAttack,
        .perkEnergyPerSecond = blueprint.PerkEnergyPerSecond,
        .perkEnergyPerKill = settings.PerkEnergyPerKill(),
        .autoPerkDelay = settings.AutoPerksDelay(),
        .technology = blueprint.Technology,
        .type = blueprint.Type,
        .rarity = blueprint.Rarity,
        .technologyInt = static_cast<int>(TechnologyNamed(blueprint.Technology)),
        .damageType = blueprint.DamageType,
        .baseDurability = static_cast<float>(blueprint.BaseDurability),
        .baseAttackDamage = static_cast<float>(blueprint.BaseAttackDamage),
        .basePower = blueprint.BasePower,
        .baseArmor = blueprint.BaseArmor,
        .baseArmorPiercing = blueprint.BaseArmorPiercing,
        ._scaledDurability = std::bind_front(&RobotBlueprint::GetDurability, kept),
        ._scaledAttackDamage = std::bind_front(&RobotBlueprint::GetAttackDamage, kept),
        ._scaledPower = std::bind_front(&RobotBlueprint::GetPower, kept),
        ._scaledArmor = std::bind_front(&RobotBlueprint::GetArmor, kept),
        ._scaledArmorPiercing = std::bind_front(&RobotBlueprint::GetArmorPiercing, kept),
    };
}

AbilityDefinition CreateDefinition(const AbilityBlueprint& blueprint) {
    AbilityDefinition definition{.id = blueprint.Id.Value(), .source = blueprint.Source};
    for (const auto& [key, option] : blueprint.ScaledOptions) {
        // Binding stores a copy of the option inside the function, so each option can give its
        // value for a level without the blueprint. The base value is kept beside it.
        definition.options.push_back(
            {key, option.BaseValue, std::bind_front(&AbilityOption::GetValue, option), option.LocFormatOrder});
    }
    return definition;
}

// Nothing here depends on a level, so no function is bound.
TechnologyDefinition CreateDefinition(const TechnologyBlueprint& blueprint) {
    return {.id = blueprint.Id.Value(), .advantageOver = blueprint.AdvantageOver};
}

DamageTypeDefinition CreateDefinition(const DamageTypeBlueprint& blueprint) {
    return {.id = blueprint.Id.Value(), .flags = blueprint.Flags};
}

}  // namespace Korvath::Battle
