#pragma once

#include <string>
#include <vector>

#include "app/battle/flow/battle_service.h"
#include "app/battle/views/robots/robot_view.h"
#include "app/startup/support/test_game.h"
#include "ecs/world.h"
#include "game_model/battle/battle_records.h"

namespace Korvath::Testing {

/// The game, with ways into the battle scene and a look at its robots.
class TestBattleScene : public TestGame {
public:
    /// Starts the battle scene without a server or the lobby, and waits for the first arrangement.
    void StartAlone();
    /// Finds a game and fills the squad with these robots, an empty id leaving a gap. The lobby must be showing.
    void PrepareGame(GameModel::GameMode mode, const std::vector<std::string>& squad);
    /// Only asks for the switch.
    void EnterBattle();

    /// Until the formation screen shows, and the camera has come to rest.
    void WaitForArrangement(std::source_location where = std::source_location::current());
    /// Presses the formation screen's button, and waits for the wave.
    void StartWave(std::source_location where = std::source_location::current());
    /// Takes a team out of the fight, and waits for the wave's result.
    void Defeat(int team, std::source_location where = std::source_location::current());

    [[nodiscard]] App::BattlePhase Phase() const;
    [[nodiscard]] App::BattleService& Service() const { return Locate<App::BattleService>(); }
    [[nodiscard]] Ecs::World& World() const { return Service().World(); }

    /// Dead or alive, in ascending order.
    [[nodiscard]] std::vector<Ecs::Entity> Robots(int team) const;
    /// One of the player's.
    [[nodiscard]] Ecs::Entity Robot(const std::string& id) const;
    [[nodiscard]] App::RobotView& ViewOf(Ecs::Entity robot) const;
    [[nodiscard]] static Engine::Vector2 OnScreen(Engine::Vector3 point);

    template <typename Component>
    [[nodiscard]] auto ValueOf(Ecs::Entity robot) const {
        return World().GetComponentOrDefault<Component>(robot).Value;
    }
};

}  // namespace Korvath::Testing
