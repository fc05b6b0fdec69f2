/*
 * Holds the progress of one arrangement, which BattleService reads and advances. The two public
 * flags mark the work that BattleService does itself, while the steps that need the player go
 * through Await and end in a signal.
 */
#pragma once

#include "app/definitions/navigation.h"
#include "app/kernel/storey.h"
#include "bindings/dispatcher.h"

namespace Korvath::App {

class BattleFormationService;
class IBattleParametersService;

/// Shows each screen of the arrangement once, and signals when the player is through with it.
class BattleStateService final : public Storey, public Bindings::ReactiveModel {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.BattleStateService";

    // BattleService sets both flags once the work is done, so that running its steps again neither
    // spawns nor refreshes twice.
    bool IsSpawnComplete = false;
    bool IsCreateAbilitiesComplete = false;

    [[nodiscard]] bool IsRobotSelectionStepComplete() const;
    void RobotSelectionStepRun() { Await(BattleState::WaitingForRobots, ScreenDefinition::SelectRobotBattle); }

    [[nodiscard]] bool IsBattleFormationConfirmed() const;
    void BattleFormationStepRun() { Await(BattleState::WaitingBattleFormation, ScreenDefinition::BattleFormation); }

    /// For the next arrangement.
    void Reset() { IsSpawnComplete = IsCreateAbilitiesComplete = false; }

private:
    enum class BattleState { None = 0, WaitingForRobots = 1, WaitingForSpawn = 2, WaitingBattleFormation = 4 };

    void OnMount() override;
    void Await(BattleState state, ScreenDefinition screen);
    void CompleteStep();

    // The wait whose screen was shown last, or None once it is over.
    BattleState _state = BattleState::None;
    // These three are null until OnMount, so neither the queries nor the step calls may come
    // earlier.
    IBattleParametersService* _battleParametersService = nullptr;
    BattleFormationService* _battleFormationService = nullptr;
    IScreenService* _screenService = nullptr;
};

}  // namespace Korvath::App
