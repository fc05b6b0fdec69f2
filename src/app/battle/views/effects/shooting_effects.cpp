/*
 * Shows a robot's shots through effects that start only when they are needed. The module forwards
 * shots to its effects, and switches them as its status conditions and its own enabled state
 * change. Each effect then applies its own enabled flag, and runs its switch hooks only when its
 * running state really changes. Particle emission and attraction work as a pair: the first stores
 * the shot id as the particle's seed, and the second uses it to find the shot again while it
 * flies.
 */
#include "app/battle/views/effects/shooting_effects.h"

#include <ranges>

#include "app/ui/base/components.h"
#include "ecs/algorithms/radix.h"
#include "engine/scene/field.h"
#include "engine/scene/scene_object.h"

namespace Korvath::App {
namespace {

using namespace Engine;

/// Keeps its length.
Vector3 TurnedTowards(Vector3 vector, Vector3 goal, float maxRadians) {
    const auto normal = glm::cross(Maths::Normalized(vector), Maths::Normalized(goal));
    // The arctangent of sine and cosine gives an angle from 0 to pi, and stays accurate for small
    // angles.
    const float angle = std::atan2(glm::length(normal), glm::dot(Maths::Normalized(vector), Maths::Normalized(goal)));
    const auto axis = Maths::Normalized(normal);
    // Without an axis the two are parallel, or exactly opposite, and the vector is returned
    // unturned. Otherwise the turn is capped: an angle of 0.5 with a maximum of 0.1 turns by 0.1
    // radians, passed on as about 5.7 degrees.
    return axis == Vector3(0) ? vector
                              : Maths::AngleAxis(std::min(angle, maxRadians) * Maths::RadiansToDegrees, axis) * vector;
}

}  // namespace

void ShootingEffect::Read(Field& data) {
    data.Read("isEnabled", _isEnabled);
}

void ShootingEffect::SetEnabled(bool isEnabled) {
    _isEnabled = isEnabled;
    if (!isEnabled) {
        EnsureDisabled();
    }
}

bool ShootingEffect::EnsureEnabled() {
    // The enabled check comes first, so a disabled effect is never marked as running. The exchange
    // returns the old state, so the hook runs once per switch-on however many shots follow.
    if (_isEnabled && !std::exchange(_isRunning, true)) {
        OnSwitchOn();
    }
    return _isEnabled;
}

void ShootingEffect::EnsureDisabled() {
    if (std::exchange(_isRunning, false)) {
        OnSwitchOff();
    }
}

void ShootingEffect::MakeShots(Shots shots) {
    if (EnsureEnabled()) {
        OnMakeShots(shots);
    }
}

void ShootingEffect::TrackShots(Shots shots, float timeDelta) {
    if (EnsureEnabled()) {
        OnTrackShots(shots, timeDelta);
    }
}

void StatusCondition::Read(Field& data) {
    data.ReadShort("statusTag", Tag);
    data.Read("inverted", Inverted);
}

bool StatusCondition::Successful(Statuses statuses) const {
    // `Inverted` flips the test: a plain condition wants the tag present, an inverted one wants it
    // absent.
    return (std::ranges::count(statuses, Tag, &Battle::StatusTags::Tag) > 0) != Inverted;
}

void ShootingEffectsModule::Read(Field& data) {
    data.Read("statusConditions", _statusConditions);
    data.Read("shootingEffects", _shootingEffects);
    // Empty entries are dropped here once, which lets the loops below dereference without
    // checking.
    std::erase(_shootingEffects, nullptr);
}

void ShootingEffectsModule::MakeShots(Shots shots) {
    for (const auto& effect : _shootingEffects) {
        effect->MakeShots(shots);
    }
}

void ShootingEffectsModule::TrackShots(Shots shots, float timeDelta) {
    for (const auto& effect : _shootingEffects) {
        effect->TrackShots(shots, timeDelta);
    }
}

void ShootingEffectsModule::UpdateStatusTags(Statuses statuses) {
    SetReadyStatus(
        std::ranges::all_of(_statusConditions, [&](auto condition) { return condition.Successful(statuses); }));
}

void ShootingEffectsModule::SetReadyStatus(bool status) {
    // The new status is stored even while the component is disabled, so that enabling it later
    // starts from the current conditions.
    if (std::exchange(_ready, status) != status && IsEnabled()) {
        SetActiveStatus(status);
    }
}

void ShootingEffectsModule::SetActiveStatus(bool status) {
    // Effects are switched only when the combined state changes, so repeated calls with the same
    // status do nothing.
    const bool wasActive = std::exchange(_active, status && _ready);
    if (_active && !wasActive) {
        SwitchOn();
    } else if (!_active && wasActive) {
        SwitchOff();
    }
}

void ShootingEffectsModule::SwitchOn() {
    for (const auto& effect : _shootingEffects) {
        effect->SwitchOn();
    }
}

void ShootingEffectsModule::SwitchOff() {
    // The reverse of the order in which they were switched on.
    for (const auto& effect : std::views::reverse(_shootingEffects)) {
        effect->SwitchOff();
    }
}

namespace Shooting {

void AnimationPlayback::Read(Field& data) {
    ShootingEffect::Read(data);
    data.Require("animation", _animation);
    data.Read("playMode", _playMode);
}

void AnimatorTrigger::Read(Field& data) {
    ShootingEffect::Read(data);
    data.Require("animator", _animator);
}

void AnimatorTrigger::OnMakeShots(Shots /*shots*/) {
    _animator->SetTrigger(AnimatorParameters::Shoot);
}

void ParticlesEmission::Read(Field& data) {
    ShootingEffect::Read(data);
    data.Require("particleSystem", _particleSystem);
    data.Read("usePlayNotEmit", _usePlayNotEmit);
}

void ParticlesEmission::OnMakeShots(Shots shots) {
    if (_usePlayNotEmit) {
        // Plays once per call, however many shots there are.
        _particleSystem->Play();
        return;
    }
    const auto origin = _particleSystem->Owner().Position();
    const auto forward = _particleSystem->Owner().Forward();
    for (const auto& shot : shots) {
        // The lifetime is a divisor below, so a shot with no time left gets no particle.
        if (shot.RemainingLifetime > 0) {
            // Only the distance along the forward axis counts. A target 10 ahead and 3 to the
            // side, with 2 seconds left, gives a speed of 5 straight ahead.
            const auto way = forward * glm::dot(shot.TargetPosition - origin, forward);
            _particleSystem->Emit({.Velocity = way / shot.RemainingLifetime,
                                   .StartLifetime = shot.RemainingLifetime,
                                   .RandomSeed = shot.Id});
        }
    }
}

void ParticlesTargetAttraction::Read(Field& data) {
    ShootingEffect::Read(data);
    data.Require("particleSystem", _particleSystem);
    data.Read("attractionFactor", _attractionFactor);
}

void ParticlesTargetAttraction::OnTrackShots(Shots shots, float timeDelta) {
    if (_attractionFactor == 0) {
        return;
    }
    // The arena exists only while the effect is switched on. `TrackShots` makes sure of that
    // before it calls this.
    const NativeMemory::Arena arena = *_arena;
    const auto scope = arena.EnterScope();
    const auto particles = _particleSystem->Particles();
    const auto seeds = arena.Take<std::uint32_t>(static_cast<int>(particles.size()));
    std::ranges::transform(particles, seeds.begin(), &Particle::RandomSeed);
    // The seeds are now in ascending order, and `places` leads from a sorted position back to the
    // particle's own index.
    const auto places = Ecs::Radix::SortWithIndirection(seeds, arena);

    // Both lists ascend by id, so one pass pairs them, moving on whichever side is behind. With
    // seeds 3, 5, 9 and shots 5, 9, seed 3 is passed over and the other two match. Particles
    // without a shot in flight keep their course.
    for (int seed = 0, shot = 0; seed < seeds.Length() && shot < shots.Length();) {
        if (seeds[seed] < shots[shot].Id) {
            ++seed;
        } else if (seeds[seed] > shots[shot].Id) {
            ++shot;
        } else {
            auto& particle = particles[places[seed++]];
            const auto way = shots[shot++].TargetPosition - particle.Position;
            // The limit scales with the frame: 2 radians a second over 0.02 seconds allows a turn
            // of 0.04. The speed stays the same.
            particle.Velocity = TurnedTowards(particle.Velocity, way, _attractionFactor * timeDelta);
        }
    }
}

}  // namespace Shooting

}  // namespace Korvath::App
