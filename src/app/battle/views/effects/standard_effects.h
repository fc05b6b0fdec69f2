#pragma once

#include "app/battle/views/effects/vfx_applicator.h"
#include "engine/animation/timeline_player.h"
#include "engine/world/visual_effect.h"

namespace Korvath::App {

class TimelineController;

/// What a `VfxSample` is made of.
class StandardEffect : public Engine::Authored, public IStandardEffect {
public:
    void Play() override {}
    void Stop() override {}
};

namespace Single {

class AnimationPlayback final : public StandardEffect {
    void Read(Engine::Field& data) override;
    void Play() override { _animation->Play(_playMode); }
    void Stop() override { _animation->Stop(); }

    Engine::Ref<Engine::Animation> _animation;
    Engine::PlayMode _playMode{};
};

/// Gives a parameter its value while it plays, and the opposite afterward.
class AnimatorBoolean final : public StandardEffect {
    void Read(Engine::Field& data) override;
    void Play() override { _animator->SetBool(Engine::Animator::StringToHash(_boolean), _value); }
    void Stop() override { _animator->SetBool(Engine::Animator::StringToHash(_boolean), !_value); }

    Engine::Ref<Engine::Animator> _animator;
    std::string _boolean;
    bool _value = false;
};

class AnimatorTrigger final : public StandardEffect {
    void Read(Engine::Field& data) override;
    void Play() override { _animator->SetTrigger(Engine::Animator::StringToHash(_trigger)); }

    Engine::Ref<Engine::Animator> _animator;
    std::string _trigger;
};

class ObjectActivation final : public StandardEffect {
    void Read(Engine::Field& data) override;
    void Play() override { _gameObj->SetActive(true); }
    void Stop() override { _gameObj->SetActive(false); }

    Engine::Ref<Engine::SceneObject> _gameObj;
};

class ParticlesEmission final : public StandardEffect {
    void Read(Engine::Field& data) override;
    void Play() override { _particleSystem->Play(); }
    void Stop() override;

    Engine::Ref<Engine::ParticleSystem> _particleSystem;
    bool _oneTimeShot = false;
    bool _clearWhenStop = false;
};

/// Plays a timeline, whose `TriggerLoop`s repeat until the effect is stopped.
class TimelineAction final : public StandardEffect {
    void Read(Engine::Field& data) override;
    void Play() override;
    void Stop() override;

    Engine::Ref<Engine::TimelinePlayer> _timelineDirector;
    Engine::Ref<TimelineController> _timelineController;
};

class VfxGraph final : public StandardEffect {
    void Read(Engine::Field& data) override;
    void Play() override { _visualEffect->Play(); }
    void Stop() override;

    Engine::Ref<Engine::VisualEffect> _visualEffect;
    bool _oneTimeShot = false;
};

}  // namespace Single

/// A track of `TriggerLoop`s, bound to a `TimelineController`.
class TriggerTrack final : public Engine::TimelineTrack {};

/// Whether a loop that is no longer wanted is left at once or played to its end.
KORVATH_ENUM(TriggerLoopExitMode, Skip, Finish);

/// A stretch of a timeline that repeats while its track's controller `IsGoingOn`.
class TriggerLoop final : public Engine::TimelineClip {
    void Read(Engine::Field& data) override;
    void OnPlay(const Engine::TimelineFrame& /*frame*/) override { _skip = false; }
    void ProcessFrame(const Engine::TimelineFrame& frame) override;
    void OnPause(const Engine::TimelineFrame& frame) override;

    TriggerLoopExitMode _mode{};
    bool _skip = false;
};

}  // namespace Korvath::App
