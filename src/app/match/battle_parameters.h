#pragma once

#include "app/kernel/storey.h"
#include "battle/definitions/battle_definition.h"
#include "bindings/dispatcher.h"
#include "game_model/battle/battle_records.h"

namespace Korvath::App {

class HangarRobotModel;

/// The set-up of the battle that is being prepared or fought. It signals changes of the squad's slots.
class IBattleParametersService : public Bindings::ReactiveModel {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.IBattleParametersService";

    /// From 0.
    [[nodiscard]] int Wave() const { return _wave; }
    void SetWave(int wave) { _wave = wave; }

    /// The name of the scene to fight in.
    [[nodiscard]] virtual std::string Environment() const = 0;
    [[nodiscard]] virtual const Battle::BattleDefinition& BattleDefinition() const = 0;
    /// Whether the robots for the next wave have been chosen.
    [[nodiscard]] virtual bool IsRobotSelectionComplete() = 0;
    virtual void ClearRobotsToSpawn() = 0;

private:
    int _wave = 0;
};

/// Makes the battle from the found game and the squad that the player picks.
class BattleParametersService final : public Storey, public IBattleParametersService {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.BattleParametersService";

    [[nodiscard]] std::string Environment() const override { return "AbandonedCity"; }
    [[nodiscard]] const Battle::BattleDefinition& BattleDefinition() const override { return _definition; }
    /// A Skirmish needs no selection: from this call on, its robots to spawn are the squad itself.
    [[nodiscard]] bool IsRobotSelectionComplete() override;
    /// Only in a Gauntlet.
    void ClearRobotsToSpawn() override;

    /// Starts over from the found game, with an empty squad. It does not signal.
    void FillBattleDefinition();
    void CreateRobotList(int gameMode, int maxRobots);
    /// An opponent's robot or module that the catalog lacks is left out.
    void FillEnemy();

    /// Into the first empty slot, if there is one.
    void FillRobotSlot(const HangarRobotModel& robot);
    void ClearRobotSlot(int index);
    /// Copies the squad's slots of these indexes.
    void FillRobotsToSpawn(const std::vector<int>& slotIndexes);
    /// Whether every slot is filled, or every robot of the hangar is placed.
    [[nodiscard]] bool IsPlayerRobotsListReady() const;
    /// How many robots the squad must hold to fight: every slot, or every robot of the hangar when it has fewer.
    [[nodiscard]] int RobotsNeeded() const;
    [[nodiscard]] int RobotsPlaced() const;

    void OnDefinitionChanged();

private:
    Battle::BattleDefinition _definition;
    bool _spawnsWholeSquad = false;
};

/// Whether the player has confirmed the formation for the coming wave. Every write signals.
class BattleFormationService final : public Storey, public Bindings::ReactiveModel {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.BattleFormationService";

    [[nodiscard]] bool IsBattleFormationConfirmed() const { return _isConfirmed; }
    void SetBattleFormationConfirmed(bool isConfirmed) {
        _isConfirmed = isConfirmed;
        Signal();
    }

private:
    bool _isConfirmed = false;
};

/// A battle that is an asset, for a battle scene that runs without the lobby.
class BattleData : public PersistentStorey, public IBattleParametersService {
public:
    [[nodiscard]] bool IsRobotSelectionComplete() override { return true; }
    void ClearRobotsToSpawn() override {}
};

class PersistentBattleData final : public BattleData {
public:
    static constexpr std::string_view TypeName = "Korvath.Definitions.PersistentBattleData";

    void Read(Engine::Field& data) override;

    [[nodiscard]] std::string Environment() const override { return _environment; }
    /// The whole authored squad spawns.
    [[nodiscard]] const Battle::BattleDefinition& BattleDefinition() const override { return _battleDefinition; }
    /// The game that would have been found for it, with new ids.
    [[nodiscard]] GameModel::KvtBattleDefinition GetKvtBattleDefinition() const;

private:
    std::string _environment = "GrayBox";
    Battle::BattleDefinition _battleDefinition;
};

}  // namespace Korvath::App
