/*
 * Starts and stops animations, particles, objects and timelines on behalf of a larger effect. The
 * timeline effect and its looping clips meet only in the controller's `IsGoingOn` flag, which the
 * effect sets and the clips read in each processed frame. Stopping that effect therefore does not
 * halt the player; it lets the timeline move on past its loops.
 */
#include "app/battle/views/effects/standard_effects.h"

#include "app/ui/base/components.h"
#include "engine/scene/field.h"

namespace Korvath::App {

using namespace Engine;

namespace Single {

void AnimationPlayback::Read(Field& data) {
    data.Require("animation", _animation);
    data.Read("playMode", _playMode);
}

void AnimatorBoolean::Read(Field& data) {
    data.Require("animator", _animator);
    data.Require("boolean", _boolean);
    data.Read("value", _value);
}

void AnimatorTrigger::Read(Field& data) {
    data.Require("animator", _animator);
    data.Require("trigger", _trigger);
}

void ObjectActivation::Read(Field& data) {
    data.Require("gameObj", _gameObj);
}

void ParticlesEmission::Read(Field& data) {
    data.Require("particleSystem", _particleSystem);
    data.Read("oneTimeShot", _oneTimeShot);
    data.Read("clearWhenStop", _clearWhenStop);
}

void ParticlesEmission::Stop() {
    // A one-time effect ignores the stop and runs out by itself.
    if (!_oneTimeShot) {
        _particleSystem->Stop(_clearWhenStop ? ParticleStop::StopEmittingAndClear : ParticleStop::StopEmitting);
    }
}

void TimelineAction::Read(Field& data) {
    data.Require("timelineDirector", _timelineDirector);
    data.Require("timelineController", _timelineController);
}

void TimelineAction::Play() {
    // Set before playing, so that a loop at the very start does not see a stale false and skip
    // itself.
    _timelineController->IsGoingOn = true;
    _timelineDirector->Play();
}

void TimelineAction::Stop() {
    _timelineController->IsGoingOn = false;
}

void VfxGraph::Read(Field& data) {
    data.Require("visualEffect", _visualEffect);
    data.Read("oneTimeShot", _oneTimeShot);
}

void VfxGraph::Stop() {
    if (!_oneTimeShot) {
        _visualEffect->Stop();
    }
}

}  // namespace Single

void TriggerLoop::Read(Field& data) {
    TimelineClip::Read(data);
    data.Read("mode", _mode);
}

void TriggerLoop::ProcessFrame(const TimelineFrame& frame) {
    _skip = !frame.Bound<TimelineController>().IsGoingOn;
    if (_skip && _mode == TriggerLoopExitMode::Skip) {
        // Jumps to the clip's end: at playhead 7, 1 second into a clip of 4, it moves to 10.
        frame.Player.SetPlayhead(frame.Player.Playhead() + Duration() - frame.LocalTime);
    }
}

void TriggerLoop::OnPause(const TimelineFrame& frame) {
    // Rewinds only when playback is about to pass the end: 3.99 plus a step of 0.02 reaches a
    // duration of 4. In `Finish` mode the skip flag merely prevents this rewind.
    if (frame.IsPlayback && !_skip && frame.LocalTime + frame.DeltaTime >= Duration()) {
        frame.Player.SetPlayhead(frame.Player.Playhead() - Duration());
    }
}

}  // namespace Korvath::App
