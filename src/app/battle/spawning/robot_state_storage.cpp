/*
 * Saves the durability of the player's robots under their ids, because their entities last for
 * only one wave. Reading copies the current values into the map, and writing attaches the stored
 * ones to the next wave's entities with a tag that asks for them to be applied. Both refresh the
 * view first, so that they see the entities of the moment. Nothing clears the map here, so a robot
 * that sits out a wave keeps its last value.
 */
#include "app/battle/spawning/robot_state_storage.h"

#include "app/battle/views/components.h"
#include "app/match/battle_catalog.h"
#include "battle/robots/components.h"
#include "ecs/world.h"

namespace Korvath::App {

using namespace Battle;

BattleRobotStateStorage::BattleRobotStateStorage(Ecs::World& world, const IBattleCatalogService& catalogService)
    : _catalogService(catalogService), _world(world), _playerRobots(world) {
    _playerRobots.RequireTag<RobotTag, PlayerTag>().Require<RobotDefinitionId>();
}

void BattleRobotStateStorage::ReadState() {
    _playerRobots.Update();
    for (const auto robot : _playerRobots.Entities()) {
        if (Durability durability; _world.TryGetComponent(robot, durability)) {
            // Two robots of the same type share one entry, and the one visited last wins.
            _robotDurabilities[IdOf(robot)] = durability.Value;
        }
    }
}

void BattleRobotStateStorage::WriteState() {
    _playerRobots.Update();
    for (const auto robot : _playerRobots.Entities()) {
        if (const auto durability = GetDurability(IdOf(robot))) {
            _world.AddComponent(robot, BattleState::Durability{*durability});
            _world.AddTag<BattleState::BattleStateApplyTag>(robot);
        }
    }
}

std::optional<float> BattleRobotStateStorage::GetDurability(const std::string& robotId) const {
    const auto found = _robotDurabilities.find(robotId);
    return found == _robotDurabilities.end() ? std::nullopt : std::optional(found->second);
}

const std::string& BattleRobotStateStorage::IdOf(Entity robot) const {
    return _catalogService.GetRobotByIndex(_world.GetComponentOrDefault<RobotDefinitionId>(robot).DefinitionIndex).id;
}

}  // namespace Korvath::App
