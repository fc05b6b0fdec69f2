/*
 * Keeps the battle phase, tells the listeners of each new one and lets timeline clips drive it.
 * PhaseClipSet sets a phase, while PhaseClipLoop repeats until EndPhase raises the flag that
 * SetPhase clears.
 */
#include "app/battle/flow/battle_phase.h"

#include <algorithm>

#include "engine/scene/field.h"

namespace Korvath::App {

void BattlePhaseController::SetPhase(BattlePhase phase) {
    // Both fields change before the listeners are called, so a listener that asks the controller
    // sees the new phase.
    _waitForNextPhase = false;
    _phase = phase;
    // By index, since a listener may add or remove others.
    for (std::size_t i = 0; i < _phaseChangedListeners.size(); ++i) {
        _phaseChangedListeners[i]->OnBattlePhaseChanged(phase);
    }
}

void BattlePhaseController::EndPhase() {
    _waitForNextPhase = true;
    _phase = BattlePhase::None;
}

void BattlePhaseController::AddPhaseChangedListener(IBattlePhaseChangedListener& listener) {
    _phaseChangedListeners.push_back(&listener);
}

void BattlePhaseController::RemovePhaseChangedListener(IBattlePhaseChangedListener& listener) {
    // An unknown listener is ignored, and one that was added twice loses only its first entry.
    if (const auto found = std::ranges::find(_phaseChangedListeners, &listener);
        found != _phaseChangedListeners.end()) {
        _phaseChangedListeners.erase(found);
    }
}

void PhaseClipSet::Read(Engine::Field& data) {
    TimelineClip::Read(data);
    data.Require("phase", _phase);
}

void PhaseClipSet::OnPlay(const Engine::TimelineFrame& frame) {
    frame.Bound<BattlePhaseController>().SetPhase(_phase);
}

void PhaseClipLoop::Read(Engine::Field& data) {
    TimelineClip::Read(data);
    data.Read("mode", _mode);
}

void PhaseClipLoop::ProcessFrame(const Engine::TimelineFrame& frame) {
    _skip = frame.Bound<BattlePhaseController>().WaitForNextPhase();
    if (_skip && _mode == PhaseLoopExitMode::Skip) {
        // Jumps to the clip's end: with the playhead at 12, a duration of 5 and a local time of 2,
        // it lands on 15.
        frame.Player.SetPlayhead(frame.Player.Playhead() + Duration() - frame.LocalTime);
    }
}

void PhaseClipLoop::OnPause(const Engine::TimelineFrame& frame) {
    // Goes back one duration only if this frame reaches the clip's end and ProcessFrame last saw
    // no ended phase.
    if (frame.IsPlayback && !_skip && frame.LocalTime + frame.DeltaTime >= Duration()) {
        frame.Player.SetPlayhead(frame.Player.Playhead() - Duration());
    }
}

}  // namespace Korvath::App
