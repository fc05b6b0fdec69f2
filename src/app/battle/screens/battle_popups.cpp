/*
 * Fills the popups shown around a battle and carries out what they lead to. The leave popup pauses
 * the battle while it is open, the wave result closes itself after a delay, and the statistics
 * popup copies its parameters into its view model.
 */
#include "app/battle/screens/battle_popups.h"

#include "app/battle/flow/battle_service.h"
#include "app/battle/flow/technical_data_service.h"
#include "app/match/battle_parameters.h"
#include "engine/waits.h"

namespace Korvath::App {

void LeaveBattlePopup::OnShown() {
    On(Properties::OnCloseProperty, [this] { Close(); });
    On(Properties::OnLeaveProperty, [this] { Leave(); });
    // The popup can also be shown where there is no battle; then there is nothing to pause.
    if (auto* battle = Kernel().TryLocate<BattleService>()) {
        battle->Pause();
    }
}

// Counterpart of the pause in `OnShown`; the two must stay paired or the battle would remain
// paused.
void LeaveBattlePopup::OnHidden() {
    if (auto* battle = Kernel().TryLocate<BattleService>()) {
        battle->Unpause();
    }
}

void LeaveBattlePopup::Leave() {
    if (auto* battle = Kernel().TryLocate<BattleService>()) {
        battle->LeaveBattle();
    } else {
        Forget(Kernel().Locate<IScreenService>().ShowPrevious());
    }
    Close();
}

void PostCombatPopup::OnShown() {
    const auto* isVictory = Parameters().TryGet<bool>(IsVictoryParamName);
    const auto& battle = Kernel().Locate<IBattleParametersService>();
    // The wave index starts at 0 and the shown number at 1: index 0 of five waves reads as 1 of 5.
    GetInteger(Model(), Properties::WaveNumberProperty)->SetValue(battle.Wave() + 1);
    GetInteger(Model(), Properties::WaveTotalProperty)
        ->SetValue(static_cast<int>(battle.BattleDefinition().enemyWaves.size()));
    // A missing parameter counts as a defeat.
    GetBoolean(Model(), Properties::IsVictoryProperty)->SetValue(isVictory && *isVictory);
}

Task<> PostCombatPopup::Continue() {
    // Measured in real time, so game time that is paused or slowed does not lengthen these three
    // seconds.
    co_await Engine::DelayRealtime(TimeSpan::FromMilliseconds(PopupCloseDelay));
    Kernel().Locate<BattleService>().GoToNextWave();
    Close();
}

void TechnicalStatsPostCombatPopup::OnShown() {
    On(Properties::OnCloseProperty, [this] { Close(); });
    for (const auto* name : TechnicalDataService::Properties::All) {
        // One name serves as both the parameter's key and the property. A rate that was not passed
        // leaves its text untouched.
        if (const auto* rate = Parameters().TryGet<std::uint32_t>(name)) {
            GetString(Model(), name)->SetValue(std::to_string(*rate));
        }
    }
}

}  // namespace Korvath::App
