#pragma once

#include "battle/abilities/ability_definition.h"
#include "battle/definitions/robot_definition.h"

namespace Korvath::GameModel {
struct AbilityBlueprint;
struct DamageTypeBlueprint;
class KvtSettings;
struct RobotBlueprint;
struct TechnologyBlueprint;
}  // namespace Korvath::GameModel

// The battle's definitions from the catalog's blueprints. They keep what they need, so they outlive the catalog.
namespace Korvath::Battle {

[[nodiscard]] RobotDefinition CreateDefinition(const GameModel::RobotBlueprint& blueprint,
                                               const GameModel::KvtSettings& settings);
[[nodiscard]] AbilityDefinition CreateDefinition(const GameModel::AbilityBlueprint& blueprint);
[[nodiscard]] TechnologyDefinition CreateDefinition(const GameModel::TechnologyBlueprint& blueprint);
[[nodiscard]] DamageTypeDefinition CreateDefinition(const GameModel::DamageTypeBlueprint& blueprint);

}  // namespace Korvath::Battle
