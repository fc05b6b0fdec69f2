/*
 * Simulates particles on the CPU and turns them into billboards. Each frame OnAnimate moves the
 * live particles and then, while the system is emitting, adds the burst and whatever the rate
 * owes; both go through Emit, which draws start values from the settings. Play and Stop mainly set
 * flags and timers that the next frame acts on. AppendBillboards reads the state without changing
 * it.
 */
#include "engine/world/particle_system.h"

#include "engine/scene/field.h"
#include "engine/scene/scene_object.h"
#include "platform/numbers.h"

namespace Korvath::Engine {
namespace {

constexpr int ParticleLimit = 10'000;

/// The value at `t` of stops spread evenly from 0 to 1.
template <typename T>
T Sample(const std::vector<T>& stops, float t) {
    // Needs at least one stop, since size() - 1 wraps round on an empty list;
    // ParticleSettings::Read refuses one. With three stops and t = 0.75, place is 1.5, halfway
    // between the second and the third.
    const float place = Maths::Clamp01(t) * static_cast<float>(stops.size() - 1);
    const auto index = static_cast<std::size_t>(place);
    return Maths::Lerp(stops[index], stops[std::min(index + 1, stops.size() - 1)], place - static_cast<float>(index));
}

/// Where a new particle is and which way it goes, in the emitter's space.
Ray DrawStart(const ParticleSettings& settings, Random& random) {
    const float angle = random.NextFloat(0, 2 * Maths::Pi);
    const Vector2 around(std::cos(angle), std::sin(angle));
    // The square root spreads particles evenly over the disc's area; without it they would crowd
    // the middle. A draw of 0.25 gives a reach of 0.5.
    const float reach = settings.Shape == EmitterShape::Ring ? 1 : std::sqrt(random.NextFloat());
    const auto spot = around * reach * settings.ShapeRadius;
    // The lean grows with the distance from the middle: with an angle of 30, a particle at half
    // reach leans 15 degrees.
    const float tilt = settings.ConeAngle * Maths::DegreesToRadians * reach;
    const auto sideways = around * std::sin(tilt);

    if (settings.Shape == EmitterShape::Sphere) {
        const float height = random.NextFloat(-1, 1);
        const Vector3 outward(around * std::sqrt(1 - height * height), height);
        return {outward * reach * settings.ShapeRadius, outward};
    }
    if (settings.Shape == EmitterShape::Cone) {
        return {{spot, 0}, {sideways, std::cos(tilt)}};
    }
    return {{spot.x, 0, spot.y}, {sideways.x, std::cos(tilt), sideways.y}};
}

}  // namespace

void ReadValue(Field& data, FloatRange& value) {
    const auto ends = data.As<Vector2>();
    value = {ends.x, ends.y};
}

void ParticleSettings::Read(Field& data) {
    data.Read("max", MaxParticles);
    data.Read("duration", Duration);
    data.Read("loop", Loops);
    data.Read("playOnEnable", PlaysOnEnable);
    data.Read("rate", Rate);
    data.Read("burst", Burst);
    data.Read("shape", Shape);
    data.Read("radius", ShapeRadius);
    data.Read("angle", ConeAngle);
    data.Read("lifetime", Lifetime);
    data.Read("speed", Speed);
    data.Read("size", StartSize);
    data.Read("sizePerAxis", StartSizePerAxis);
    data.Read("gravity", Gravity);
    data.Read("drag", Drag);
    data.Read("orbit", Orbit);
    data.Read("pull", Pull);
    data.Read("follow", FollowsEmitter);
    data.Read("colors", Colors);
    data.Read("sizes", Sizes);
    data.Read("look", Look);
    data.Read("facing", Facing);
    data.Read("stretch", Stretch);
    data.Read("additive", IsAdditive);
    if (Colors.empty() || Sizes.empty() || MaxParticles < 0 || MaxParticles > ParticleLimit) {
        data.Fail("it needs a colour, a size, and room for at most 10,000 particles");
    }
}

void ParticleSystem::Play() {
    for (auto* system : Owner().GetAllInChildren<ParticleSystem>()) {
        system->Start();
    }
}

void ParticleSystem::Stop(ParticleStop behaviour) {
    for (auto* system : Owner().GetAllInChildren<ParticleSystem>()) {
        system->_isEmitting = system->_isBurstDue = false;
        if (behaviour == ParticleStop::StopEmittingAndClear) {
            system->_particles.clear();
        }
    }
}

void ParticleSystem::Emit(const EmitParams& overrides, int count) {
    const auto origin = Owner().Position();
    const auto rotation = Owner().Rotation();
    const float scale = Owner().Scale().x;
    if (_particles.empty()) {
        _particles.reserve(Settings.MaxParticles);
        // OnAnimate skips Move while there are no particles, so this position may be old. Without
        // the reset, particles that follow the emitter would jump by all it had moved meanwhile.
        _lastPosition = origin;
    }
    for (; count > 0 && std::ssize(_particles) < Settings.MaxParticles; --count) {
        const auto start = DrawStart(Settings, _random);
        const auto velocity = rotation * start.Direction * Settings.Speed.Draw(_random) * scale;
        // value_or evaluates its argument even when an override is set, so overrides do not change
        // how many numbers are drawn. An overriding velocity is used as it is, without rotation or
        // scale.
        _particles.push_back(
            {.Position = origin + rotation * start.Origin * scale,
             .Velocity = overrides.Velocity.value_or(velocity),
             .Size = Settings.StartSizePerAxis.value_or(Vector3(Settings.StartSize.Draw(_random))) * scale,
             .Age = 0,
             .Lifetime = overrides.StartLifetime.value_or(Settings.Lifetime.Draw(_random)),
             .RandomSeed = overrides.RandomSeed.value_or(static_cast<std::uint32_t>(_random.NextBits()))});
    }
}

void ParticleSystem::AppendBillboards(Quaternion cameraRotation, std::vector<Billboard>& billboards) const {
    const auto right = cameraRotation * Maths::Right;
    const auto up = cameraRotation * Maths::Up;
    const auto forward = cameraRotation * Maths::Forward;
    for (const auto& particle : _particles) {
        const float life = particle.Age / particle.Lifetime;
        const auto half = particle.Size * Sample(Settings.Sizes, life) * 0.5f;
        auto& billboard =
            billboards.emplace_back(Billboard{particle.Position, right * half.x, up * half.y,
                                              Sample(Settings.Colors, life), Settings.Look, Settings.IsAdditive});
        if (Settings.Facing == ParticleFacing::Ground) {
            billboard.HalfX = Maths::Right * half.x;
            billboard.HalfY = Maths::Forward * half.z;
        } else if (Settings.Facing == ParticleFacing::Velocity) {
            // The cross product vanishes when a particle flies straight along the view; it then
            // keeps the camera-facing corners set above.
            if (const auto across = Maths::Normalized(glm::cross(particle.Velocity, forward)); across != Vector3(0)) {
                // The streak trails behind the particle and never reaches back past where it began.
                const auto tail = particle.Velocity * std::min(Settings.Stretch, particle.Age) * 0.5f;
                // The centre moves back by as much as HalfY grows, so the front edge stays put. A
                // speed of 10 with a stretch of 0.05 makes the streak 0.5 longer.
                billboard.Center -= tail;
                billboard.HalfX = across * half.x;
                billboard.HalfY = glm::cross(forward, across) * half.y + tail;
            }
        }
    }
}

void ParticleSystem::OnEnabled() {
    Rostered::OnEnabled();
    if (Settings.PlaysOnEnable) {
        Start();
    }
}

void ParticleSystem::OnDisabled() {
    Rostered::OnDisabled();
    _particles.clear();
    _isEmitting = _isBurstDue = false;
}

void ParticleSystem::OnAnimate() {
    // Moving comes before emitting, so that new particles are not aged in the frame that makes
    // them.
    if (!_particles.empty()) {
        Move(Time().DeltaTime());
    }
    if (_isEmitting) {
        EmitOverTime(Time().DeltaTime());
    }
}

void ParticleSystem::Start() {
    // The burst waits for the next pass, by when a new object has been put in its place.
    _isEmitting = _isBurstDue = true;
    _time = _owedParticles = 0;
}

void ParticleSystem::Move(float deltaTime) {
    const auto center = Owner().Position();
    const auto carried = center - std::exchange(_lastPosition, center);
    const auto turn = Maths::AngleAxis(Settings.Orbit * deltaTime, Maths::Up);
    // With exponential decay the drag does not depend on the frame rate: two steps of 0.5 multiply
    // to the same as one step of 1.
    const float kept = std::exp(-Settings.Drag * deltaTime);
    for (auto& particle : _particles) {
        particle.Age += deltaTime;
        particle.Velocity = particle.Velocity * kept - Maths::Up * Settings.Gravity * deltaTime;
        particle.Position += particle.Velocity * deltaTime + (Settings.FollowsEmitter ? carried : Vector3(0));
        if (Settings.Orbit != 0 || Settings.Pull != 0) {
            // Orbit turns the particle about the vertical axis through the emitter, and Pull
            // shrinks its distance: a Pull of 1 leaves about 37% after one second.
            particle.Position = center + turn * (particle.Position - center) * std::exp(-Settings.Pull * deltaTime);
        }
    }
    // The negated comparison also removes a particle whose age or lifetime is NaN, which would
    // otherwise never expire.
    std::erase_if(_particles, [](const Particle& particle) { return !(particle.Age < particle.Lifetime); });
}

void ParticleSystem::EmitOverTime(float deltaTime) {
    if (std::exchange(_isBurstDue, false)) {
        Emit({}, Settings.Burst);
    }
    // Fractions carry over: a rate of 10 over 0.25 seconds adds 2.5, and 0.5 stays owed after the
    // emission. Particles that MaxParticles keeps out are not owed again.
    _owedParticles += Settings.Rate * deltaTime;
    if (_owedParticles >= 1) {
        Emit({}, Numbers::Saturate(_owedParticles));
        _owedParticles -= std::floor(_owedParticles);
    }
    _time += deltaTime;
    if (_time >= Settings.Duration) {
        _time = 0;
        // A looping system begins its next round with another burst; one that does not loop stops
        // emitting, and its live particles play out.
        _isEmitting = _isBurstDue = Settings.Loops;
    }
}

}  // namespace Korvath::Engine
