/*
 * Turns a robot definition into rows of stats for a view. Show clears the collection, appends a
 * row for each requested type in the given order, with the value that ValueOf picks, and notifies
 * after the last one. AddStat and AddScaledStat serve callers that build their rows themselves,
 * who then have to notify.
 */
#include "app/ui/robots/robot_stat.h"

#include "bindings/collection_extensions.h"
#include "platform/text.h"

namespace Korvath::App::RobotStat {

using namespace Bindings;

// The level matters only for durability, attack damage, armor and armor piercing. Undefined and
// Shield have no case here and give 0.
float ValueOf(RobotStatType type, const Battle::RobotDefinition& robot, int level) {
    using enum RobotStatType;
    switch (type) {
        case Durability: return robot.GetDurability(level);
        case AttackDamage: return robot.GetAttackDamage(level);
        case FireRate: return robot.fireRate;
        case Armor: return static_cast<float>(robot.GetArmor(level));
        case FireRange: return robot.fireRange;
        case Speed: return robot.speed;
        case ArmorPiercing: return static_cast<float>(robot.GetArmorPiercing(level));
        case CritChance: return robot.critChance;
        case CritFactor: return robot.critFactor;
        case Accuracy: return static_cast<float>(robot.accuracy);
        case Deflection: return static_cast<float>(robot.deflection);
        case DebuffEfficiency: return static_cast<float>(robot.debuffEfficiency);
        case DebuffDefence: return static_cast<float>(robot.debuffDefence);
        default: return 0;
    }
}

IViewModel& AddStat(IMutableCollection& rows, RobotStatType type, float value) {
    rows.Insert(rows.Length(), 1);
    // The new row is the last one: with 3 rows, the insert goes to index 3, the length becomes 4,
    // and row 3 is fetched.
    auto& row = *rows.GetItem(rows.Length() - 1);
    GetString(row, Properties::IdProperty)->SetValue(Text::ToLower(NameOf(type)));
    GetFloat(row, Properties::ValueProperty)->SetValue(value);
    // This is the enum's own number, where 6 is skipped: Armor goes out as 5, FireRange as 7.
    // Reordering the enum changes what the view receives.
    GetInteger(row, Properties::IdIntProperty)->SetValue(static_cast<int>(type));
    return row;
}

IViewModel& AddScaledStat(IMutableCollection& rows, RobotStatType type, float value, float nextLevelValue) {
    auto& row = AddStat(rows, type, value);
    GetFloat(row, Properties::NextLevelValueProperty)->SetValue(nextLevelValue);
    return row;
}

void Show(IMutableCollection& rows, std::initializer_list<RobotStatType> types, const Battle::RobotDefinition& robot,
          int level) {
    Clear(rows);
    for (const auto type : types) {
        AddStat(rows, type, ValueOf(type, robot, level));
    }
    rows.Notify();
}

}  // namespace Korvath::App::RobotStat
