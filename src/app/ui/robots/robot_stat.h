#pragma once

#include "battle/definitions/robot_definition.h"
#include "bindings/view_model.h"
#include "platform/enum_names.h"

namespace Korvath::App {

KORVATH_ENUM(RobotStatType, Undefined, Durability, Shield, AttackDamage, FireRate, Armor, FireRange = 7, Speed,
             ArmorPiercing, CritChance, CritFactor, Accuracy, Deflection, DebuffEfficiency, DebuffDefence);

/// Rows with the keys of "ui/models/stat". Values go out raw: the view knows their units.
namespace RobotStat {

namespace Properties {
inline const Bindings::NameId IdProperty{"stat/id"};
inline const Bindings::NameId IdIntProperty{"stat/id-int"};
inline const Bindings::NameId ValueProperty{"stat/value"};
/// Of scaled rows only.
inline const Bindings::NameId NextLevelValueProperty{"stat/next-level-value"};
}  // namespace Properties

/// 0 for what a definition does not state.
[[nodiscard]] float ValueOf(RobotStatType type, const Battle::RobotDefinition& robot, int level);

// These append a row without notifying, and answer it.
Bindings::IViewModel& AddStat(Bindings::IMutableCollection& rows, RobotStatType type, float value);
Bindings::IViewModel& AddScaledStat(Bindings::IMutableCollection& rows, RobotStatType type, float value,
                                    float nextLevelValue);

/// Replaces the rows, and notifies.
void Show(Bindings::IMutableCollection& rows, std::initializer_list<RobotStatType> types,
          const Battle::RobotDefinition& robot, int level);

}  // namespace RobotStat
}  // namespace Korvath::App
