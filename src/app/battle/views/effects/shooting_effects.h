#pragma once

#include "battle/effects/components.h"
#include "battle/shooting/components.h"
#include "engine/animation/animation.h"
#include "engine/animation/animator.h"
#include "engine/world/particle_system.h"
#include "native_memory/arena.h"

namespace Korvath::App {

/// By ascending id.
using Shots = NativeMemory::Slice<const Battle::ProjectileData>;
using Statuses = NativeMemory::Slice<const Battle::StatusTags>;

class IShootingEffect {
public:
    virtual ~IShootingEffect() = default;

    virtual void SwitchOn() = 0;
    virtual void SwitchOff() = 0;
    /// These have just been fired.
    virtual void MakeShots(Shots shots) = 0;
    /// These are still in flight.
    virtual void TrackShots(Shots shots, float timeDelta) = 0;
};

/// An effect that switches itself on at its first shot, unless it is disabled. A derived `Read` calls this one.
class ShootingEffect : public Engine::Authored, public IShootingEffect {
public:
    void Read(Engine::Field& data) override;

    [[nodiscard]] bool IsEnabled() const { return _isEnabled; }
    /// Disabling switches it off; enabling does not switch it on.
    void SetEnabled(bool isEnabled);
    /// Switches it on if it is enabled, and says whether it is.
    bool EnsureEnabled();
    void EnsureDisabled();

    void SwitchOn() final { EnsureEnabled(); }
    void SwitchOff() final { EnsureDisabled(); }
    void MakeShots(Shots shots) final;
    void TrackShots(Shots shots, float timeDelta) final;

private:
    virtual void OnSwitchOn() {}
    virtual void OnSwitchOff() {}
    virtual void OnMakeShots(Shots /*shots*/) {}
    virtual void OnTrackShots(Shots /*shots*/, float /*timeDelta*/) {}

    bool _isEnabled = true;
    bool _isRunning = false;
};

struct StatusCondition {
    Battle::StatusTag Tag{};
    bool Inverted = false;

    void Read(Engine::Field& data);
    [[nodiscard]] bool Successful(Statuses statuses) const;
};

/// The shot effects of a part of a robot. Its conditions switch them on and off, but shots reach them in any case.
class ShootingEffectsModule final : public Engine::Component, public IShootingEffect {
public:
    void Read(Engine::Field& data) override;

    void MakeShots(Shots shots) override;
    void TrackShots(Shots shots, float timeDelta) override;
    void UpdateStatusTags(Statuses statuses);
    /// Whether the conditions are met.
    void SetReadyStatus(bool status);
    /// It can only be active while it is ready.
    void SetActiveStatus(bool status);

private:
    void SwitchOn() override;
    void SwitchOff() override;
    void OnEnabled() override { SetActiveStatus(true); }
    void OnDisabled() override { SetActiveStatus(false); }

    std::vector<StatusCondition> _statusConditions;
    std::vector<std::unique_ptr<IShootingEffect>> _shootingEffects;
    bool _ready = false;
    bool _active = false;
};

namespace Shooting {

class AnimationPlayback final : public ShootingEffect {
    void Read(Engine::Field& data) override;
    void OnMakeShots(Shots /*shots*/) override { _animation->Play(_playMode); }

    Engine::Ref<Engine::Animation> _animation;
    Engine::PlayMode _playMode{};
};

/// Sets the trigger "Shoot".
class AnimatorTrigger final : public ShootingEffect {
    void Read(Engine::Field& data) override;
    void OnMakeShots(Shots shots) override;

    Engine::Ref<Engine::Animator> _animator;
};

/// One particle for each shot, along the emitter's forward axis, timed to be level with the target as the shot lands.
class ParticlesEmission final : public ShootingEffect {
    void Read(Engine::Field& data) override;
    void OnMakeShots(Shots shots) override;

    Engine::Ref<Engine::ParticleSystem> _particleSystem;
    bool _usePlayNotEmit = false;
};

/// Bends the particles of a `ParticlesEmission` toward their targets. A particle's seed is the id of its shot.
class ParticlesTargetAttraction final : public ShootingEffect {
    void Read(Engine::Field& data) override;
    void OnSwitchOn() override { _arena.emplace(); }
    void OnSwitchOff() override { _arena.reset(); }
    void OnTrackShots(Shots shots, float timeDelta) override;

    Engine::Ref<Engine::ParticleSystem> _particleSystem;
    /// Radians a second.
    float _attractionFactor = 0;
    std::optional<NativeMemory::OwnedArena> _arena;
};

}  // namespace Shooting

}  // namespace Korvath::App
