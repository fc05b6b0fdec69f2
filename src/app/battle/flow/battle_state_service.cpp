/*
 * Follows the two waits of an arrangement, for the robots and for the formation. Await notes the
 * wait and shows its screen; a change in the watched service then ends it through CompleteStep,
 * which signals the subscribers.
 */
#include "app/battle/flow/battle_state_service.h"

#include "app/match/battle_parameters.h"

namespace Korvath::App {

bool BattleStateService::IsRobotSelectionStepComplete() const {
    return _battleParametersService->IsRobotSelectionComplete();
}

bool BattleStateService::IsBattleFormationConfirmed() const {
    return _battleFormationService->IsBattleFormationConfirmed();
}

void BattleStateService::OnMount() {
    _screenService = &Kernel().Locate<IScreenService>();
    _battleParametersService = &Kernel().Locate<IBattleParametersService>();
    _battleFormationService = &Kernel().Locate<BattleFormationService>();

    Lifetime().Retain(*_battleParametersService, [this] {
        // Changes that come outside this wait, or leave the choice incomplete, raise no signal.
        if (_state == BattleState::WaitingForRobots && IsRobotSelectionStepComplete()) {
            CompleteStep();
        }
    });
    Lifetime().Retain(*_battleFormationService, [this] {
        if (_state == BattleState::WaitingBattleFormation && IsBattleFormationConfirmed()) {
            CompleteStep();
        }
    });
}

void BattleStateService::Await(BattleState state, ScreenDefinition screen) {
    // Asking again for the same wait does not show its screen a second time.
    if (std::exchange(_state, state) != state) {
        Forget(_screenService->ShowScreen(screen));
    }
}

void BattleStateService::CompleteStep() {
    // Cleared before the signal, since a subscriber may start the next wait at once and this would
    // then wipe it out.
    _state = BattleState::None;
    Signal();
}

}  // namespace Korvath::App
