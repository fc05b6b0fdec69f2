#pragma once

#include <functional>
#include <string>

#include "platform/enum_names.h"

namespace Korvath::Battle {

KORVATH_ENUM(Technologies, Undefined, RedCore, GreenCore, BlueCore);

struct TechnologyDefinition {
    std::string id{};
    /// The id of the technology that this one beats.
    std::string advantageOver{};
};

struct DamageTypeDefinition {
    std::string id{};
    /// Names of `DamageTypeFlags`, as the catalog writes them.
    std::string flags{};
};

/// The battle statistics of one robot type. `battle/catalog` makes them from blueprints.
struct RobotDefinition {
    /// A statistic at a level. It owns whatever it reads.
    using GetScaledParam = std::function<int(int level)>;

    std::string id{};
    std::string view{};
    float speed = 0;
    float weight = 0;
    float reAggroPeriod = 0;
    float reAggroDelay = 0;
    float reAggroRadius = 0;
    float fireRange = 0;
    float fireRangeOverlap = 0;
    float fireRate = 0;
    float projectileSpeed = 0;
    float critChance = 0;
    float critFactor = 0;
    int accuracy = 0;
    int deflection = 0;
    float deflectChanceCap = 0;
    int debuffEfficiency = 0;
    int debuffDefence = 0;
    float debuffResistCoef = 0;
    float armorCoefficient = 0;
    float minArmorDamageMult = 0;
    std::string perk{};
    int perkEnergyMax = 0;
    int perkEnergyPerAttack = 0;
    int perkEnergyPerSecond = 0;
    int perkEnergyPerKill = 0;
    float autoPerkDelay = 0;
    std::string technology{};
    std::string type{};
    std::string rarity{};
    /// A `Technologies` value.
    int technologyInt = 0;
    std::string damageType{};

    float baseDurability = 0;
    /// Per second.
    float baseAttackDamage = 0;
    int basePower = 0;
    int baseArmor = 0;
    int baseArmorPiercing = 0;

    // Where one of these is empty, the base value holds at every level.
    GetScaledParam _scaledDurability{};
    GetScaledParam _scaledAttackDamage{};
    GetScaledParam _scaledPower{};
    GetScaledParam _scaledArmor{};
    GetScaledParam _scaledArmorPiercing{};

    [[nodiscard]] float GetDurability(int level) const { return AtLevel(level, _scaledDurability, baseDurability); }
    [[nodiscard]] float GetAttackDamage(int level) const {
        return AtLevel(level, _scaledAttackDamage, baseAttackDamage);
    }
    [[nodiscard]] int GetPower(int level) const { return AtLevel(level, _scaledPower, basePower); }
    [[nodiscard]] int GetArmor(int level) const { return AtLevel(level, _scaledArmor, baseArmor); }
    [[nodiscard]] int GetArmorPiercing(int level) const {
        return AtLevel(level, _scaledArmorPiercing, baseArmorPiercing);
    }

private:
    template <typename T>
    static T AtLevel(int level, const GetScaledParam& scaled, T base) {
        return scaled ? static_cast<T>(scaled(level)) : base;
    }
};

}  // namespace Korvath::Battle
