/*
 * Plays one clip: while playing, OnAnimate advances the time by the scaled or unscaled delta, and
 * ShowAt confines, stores and, if running, applies it.
 */
#include "engine/animation/animation.h"

#include "engine/frame_time.h"
#include "engine/scene/field.h"

namespace Korvath::Engine {

void Animation::Read(Field& data) {
    _clip.Read(data);
    data.Read("playOnEnable", _playsOnEnable);
    data.Read("unscaled", _isUnscaled);
}

void Animation::Play(PlayMode) {
    _isPlaying = true;
    ShowAt(0);
}

void Animation::Stop() {
    _isPlaying = false;
    ShowAt(0);
}

void Animation::OnEnabled() {
    if (_playsOnEnable) {
        Play();
    }
}

void Animation::OnAnimate() {
    if (_isPlaying) {
        ShowAt(_time + (_isUnscaled ? Time().UnscaledDeltaTime() : Time().DeltaTime()));
        // Tested after ShowAt, on the confined time, so the step that reaches the clip's length is
        // still shown.
        _isPlaying = _clip.Loops || _time < _clip.Length;
    }
}

void Animation::ShowAt(float time) {
    _time = _clip.Confine(time);
    if (IsRunning()) {
        _clip.Rest();
        _clip.Apply(_time, 1);
    }
}

}  // namespace Korvath::Engine
