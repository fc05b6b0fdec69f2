#pragma once

#include "battle/abilities/abilities_factory.h"

namespace Korvath::Battle {

/// Gives a new robot, which has its `Team` already, its abilities for this wave: the perk, then the modules. Those
/// without any cooldown start at once. Answers their entities in the order of `definitions`, which is ascending.
std::vector<Entity> SpawnAbilities(Ecs::World& world, AbilitiesFactory& factory, Entity robotEntity,
                                   std::span<const AbilityDefinition> definitions, int robotLevel,
                                   float initialGlobalCooldown);

}  // namespace Korvath::Battle
