#pragma once

#include "host/server/catalog/support/battle_simulator.h"
#include "host/server/support/test_client.h"

namespace Korvath::Testing {

/// A new player on a running server, who fights what it offers and spends what it pays without much thought.
class Career {
public:
    struct Skirmish {
        int PlayerLevel = 0;
        std::string BotId;
        WaveOutcome Outcome;
    };

    /// The simulator must have the server's catalog.
    Career(int port, BattleSimulator& simulator);

    Skirmish PlaySkirmish();
    /// A skirmish that the server never hears of. The simulator's seed decides it.
    [[nodiscard]] Skirmish Spar();
    /// The waves that it would win, each with its freshest robots. It takes no reward.
    [[nodiscard]] int TryGauntlet();
    /// Buys every upgrade that it can afford, for the squad before the reserve, and fills the empty module slots.
    void VisitHangar();

    [[nodiscard]] int Level() { return _client.Profile().Level(); }
    /// In the order of the hangar, which is the order of the squad's slots.
    [[nodiscard]] Squad Robots();

private:
    [[nodiscard]] std::vector<GameModel::BattlePlayer> DrawEnemies(GameModel::GameMode mode);
    [[nodiscard]] Skirmish Fight(const GameModel::BattlePlayer& enemy);
    [[nodiscard]] std::vector<GameModel::HangarRobot> RobotsByLevel();
    [[nodiscard]] std::size_t SquadSize() const { return _simulator.Definitions().MaxRobotsCount(); }
    bool TryUpgrade();
    bool TryFitModule();

    TestClient _client;
    BattleSimulator& _simulator;
};

}  // namespace Korvath::Testing
