#pragma once

#include "battle/abilities/ability_definition.h"
#include "battle/definitions/battle_definition.h"
#include "battle/definitions/robot_definition.h"
#include "engine/scene/field.h"

// The battle's definitions as assets write them, each field under its own name. Such stats do not grow with the level.
namespace Korvath::Battle {

void ReadValue(Engine::Field& data, RobotDefinition& robot);
void ReadValue(Engine::Field& data, Option& option);
void ReadValue(Engine::Field& data, AbilityDefinition& ability);
void ReadValue(Engine::Field& data, TechnologyDefinition& technology);
void ReadValue(Engine::Field& data, DamageTypeDefinition& damageType);
void ReadValue(Engine::Field& data, BattleDefinition::Robot& robot);
void ReadValue(Engine::Field& data, BattleDefinition::Wave& wave);
void ReadValue(Engine::Field& data, BattleDefinition& battle);

}  // namespace Korvath::Battle
