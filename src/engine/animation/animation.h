#pragma once

#include "engine/animation/animation_clip.h"

namespace Korvath::Engine {

/// What else stops when a clip is played. An `Animation` has one clip, so both start it over.
KORVATH_ENUM(PlayMode, StopSameLayer = 0, StopAll = 4);

/// Plays one clip. One that does not loop holds its last pose.
class Animation final : public Component {
public:
    void Read(Field& data) override;

    void Play(PlayMode mode = PlayMode::StopSameLayer);
    /// Returns to the clip's first pose.
    void Stop();
    [[nodiscard]] bool IsPlaying() const { return _isPlaying; }

private:
    void OnCreated() override { _clip.CaptureRestPose(); }
    void OnEnabled() override;
    void OnAnimate() override;
    void ShowAt(float time);

    AnimationClip _clip;
    bool _playsOnEnable = true;
    bool _isUnscaled = false;
    bool _isPlaying = false;
    float _time = 0;
};

}  // namespace Korvath::Engine
