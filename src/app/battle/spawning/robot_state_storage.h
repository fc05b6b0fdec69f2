#pragma once

#include <map>
#include <optional>
#include <string>

#include "ecs/view.h"

namespace Korvath::App {

class IBattleCatalogService;

/// Carries the durability of the player's robots from wave to wave, by robot type. It must not outlive its world.
class BattleRobotStateStorage {
public:
    BattleRobotStateStorage(Ecs::World& world, const IBattleCatalogService& catalogService);

    /// At the end of a wave. The dead are stored too.
    void ReadState();
    /// At the start of one. The battle's next step puts the values in place.
    void WriteState();

    /// Nothing for a robot that has not fought.
    [[nodiscard]] std::optional<float> GetDurability(const std::string& robotId) const;

private:
    [[nodiscard]] const std::string& IdOf(Ecs::Entity robot) const;

    const IBattleCatalogService& _catalogService;
    Ecs::World& _world;
    Ecs::View _playerRobots;
    std::map<std::string, float> _robotDurabilities;
};

}  // namespace Korvath::App
