#pragma once

#include "app/battle/arrangement/spawn_points.h"
#include "battle/definitions/battle_definition.h"
#include "ecs/entity.h"

namespace Korvath::Battle {
class AbilitiesFactory;
}

namespace Korvath::Ecs {
class World;
}

namespace Korvath::App {

class IBattleCatalogService;
class ViewAddresses;

/// Makes the entities of a robot and of its abilities. They last for one wave.
class RobotSpawner {
public:
    struct Options {
        int TeamIndex = 0;
        /// Of durability and damage.
        float PowerScalingMultiplier = 1;
        /// Whether the robot's spawn index names one of the set's default points instead of any.
        bool UseDefaultPoint = false;
        bool IsAutoPerkActive = false;
    };

    RobotSpawner(ViewAddresses& viewLoader, const IBattleCatalogService& catalogService,
                 Battle::AbilitiesFactory& abilitiesFactory)
        : _viewLoader(viewLoader), _catalogService(catalogService), _abilitiesFactory(abilitiesFactory) {}

    /// An empty slot makes nothing, and answers no entity. Any spawn index wraps around to a point of the set.
    Ecs::Entity Spawn(Ecs::World& world, const SpawnPointsSet& spawnPointsSet,
                      const Battle::BattleDefinition::Robot& robot, const Options& options);

private:
    void SpawnAbilities(Ecs::World& world, const Battle::BattleDefinition::Robot& robot, Ecs::Entity entity);

    ViewAddresses& _viewLoader;
    const IBattleCatalogService& _catalogService;
    Battle::AbilitiesFactory& _abilitiesFactory;
};

}  // namespace Korvath::App
