/*
 * Connects the battle's buttons and labels to the popup service, the engine's time scale, the
 * robots' tags and the stored preferences. Each presenter looks up its properties in the
 * constructor and ties its event handlers to its own lifetime. Speed and auto perk start from the
 * preferences and write them back when toggled. For speed and pause, the buttons change only the
 * bound properties, and the change of a property then applies the state.
 */
#include "app/battle/hud/hud_presenters.h"

#include <cmath>

#include <fmt/core.h>

#include "app/kernel/kernel.h"
#include "app/ui/base/popups.h"
#include "battle/abilities/components.h"
#include "battle/robots/components.h"
#include "ecs/world.h"
#include "engine/frame_time.h"
#include "engine/preference_store.h"

namespace Korvath::App {

using Bindings::IViewModel;
using Engine::Preferences;

HudPresenter::HudPresenter(const IKernel& kernel, const IViewModel& viewModel) {
    Lifetime().Retain(GetEvent(viewModel, Properties::LeaveProperty), [&kernel] { Leave(kernel); });
    GetBoolean(viewModel, Properties::CheatIsEnabledProperty)->SetValue(false);
}

// Only opens the popup; the battle goes on until something else ends it.
void HudPresenter::Leave(const IKernel& kernel) {
    kernel.Locate<IPopupService>().Show(PopupDefinition::LeaveBattle);
}

MatchStatePresenter::MatchStatePresenter(const IViewModel& viewModel)
    : _timer(GetString(viewModel, Properties::MatchTimerProperty)),
      _currentWave(GetInteger(viewModel, Properties::CurrentWaveProperty)),
      _maxWave(GetInteger(viewModel, Properties::MaxWaveProperty)) {}

void MatchStatePresenter::SetTime(float timeLeft) {
    // Rounds to milliseconds before cutting to whole seconds, so a float just short of a second
    // still counts as that second: 59.9996 gives 60000 ms and "01:00", while 59.9 gives "00:59".
    // Zero and negative times show "00:00".
    const auto seconds = timeLeft > 0 ? std::llround(timeLeft * 1000.0) / 1000 : 0;
    _timer->SetValue(fmt::format("{:02}:{:02}", seconds / 60 % 60, seconds % 60));
}

void MatchStatePresenter::SetWave(int currentWave, int maxWave) {
    // Shown from 1, so wave 0 of 3 appears as 1 and 3.
    _currentWave->SetValue(currentWave + 1);
    _maxWave->SetValue(maxWave);
}

BattleSpeedPresenter::BattleSpeedPresenter(const IViewModel& viewModel)
    : _speed(GetFloat(viewModel, Properties::SpeedScaleProperty)),
      _isPaused(GetBoolean(viewModel, Properties::IsPausedProperty)) {
    Lifetime()
        .Retain(GetEvent(viewModel, Properties::SpeedToggle2XProperty), [this] { ToggleSpeed2X(); })
        .Retain(GetEvent(viewModel, Properties::TogglePauseProperty), [this] { TogglePause(); })
        .Retain(_speed, [this] { ApplyState(); })
        .Retain(_isPaused, [this] { ApplyState(); });
    // Without a stored choice the speed is 1. The phase is still `None`, so the engine's time
    // scale is not touched yet.
    SetSpeed(Preferences().GetFloat(SpeedKey, 1));
}

// Entering a wave applies whatever speed and pause were chosen before it.
void BattleSpeedPresenter::SetPhase(BattlePhase phase) {
    _phase = phase;
    ApplyState();
}

void BattleSpeedPresenter::ToggleSpeed2X() {
    // Any speed other than 1 goes back to 1, so a stored 1.5 becomes 1, not 2.
    const float speed = Bindings::Comparison::Float(Speed(), 1) ? 2 : 1;
    Preferences().SetFloat(SpeedKey, speed);
    SetSpeed(speed);
}

void BattleSpeedPresenter::OnDisposed() {
    // The time scale belongs to the whole engine and would otherwise stay at 0 or 2 after the
    // battle.
    Engine::Time().SetTimeScale(1);
}

void BattleSpeedPresenter::ApplyState() const {
    if (_phase == BattlePhase::Wave) {
        // Pause wins over speed but leaves the property alone, so resuming at 2 returns to 2.
        Engine::Time().SetTimeScale(IsPaused() ? 0 : Speed());
    }
}

AutoPerkPresenter::AutoPerkPresenter(const IViewModel& viewModel, Ecs::World& world)
    : _world(world),
      _playerRobots(world),
      _property(GetBoolean(viewModel, Properties::IsAutoPerkProperty)),
      _isAutoPerkActive(Preferences().GetInt(IsAutoPerkKey) == 1) {
    // Shows the stored choice without tagging any robot; tags change in `ToggleAutoPerkState`.
    _property->SetValue(_isAutoPerkActive);
    Lifetime().Retain(GetEvent(viewModel, Properties::ToggleAutoPerkProperty), [this] { ToggleAutoPerkState(); });
    _playerRobots.RequireTag<Battle::PlayerTag>();
}

void AutoPerkPresenter::ToggleAutoPerkState() {
    _isAutoPerkActive = !_isAutoPerkActive;
    // The query has to be brought up to date first, or the tags would go to an older set of
    // robots.
    _playerRobots.Update();
    if (_isAutoPerkActive) {
        _world.AddTags<Battle::AutoPerkActiveTag>(_playerRobots.Entities(), true);
    } else {
        _world.RemoveTagComponents<Battle::AutoPerkActiveTag>(_playerRobots.Entities());
    }
    _property->SetValue(_isAutoPerkActive);
    Preferences().SetInt(IsAutoPerkKey, _isAutoPerkActive ? 1 : 0);
    Preferences().Save();
}

}  // namespace Korvath::App
