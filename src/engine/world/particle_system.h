#pragma once

#include <optional>
#include <span>

#include "engine/maths.h"
#include "engine/scene/roster.h"
#include "platform/enum_names.h"
#include "platform/random.h"

namespace Korvath::Engine {

/// Where particles appear and which way they go: `Cone` along +z, `Sphere` outward, `Disc` and `Ring` (flat) upward.
KORVATH_ENUM(EmitterShape, Cone, Sphere, Disc, Ring);
/// What a particle shows: a spot that fades to its edge, a sharp disc, a thin ring, or a full square.
KORVATH_ENUM(ParticleLook, Soft, Disc, Ring, Square);
/// `Velocity` faces the camera too, and is stretched along the particle's way.
KORVATH_ENUM(ParticleFacing, Camera, Ground, Velocity);

/// A number, or [least, most] for a random one.
struct FloatRange {
    float Min = 0;
    float Max = 0;

    [[nodiscard]] float Draw(Random& random) const { return random.NextFloat(Min, Max); }
};

void ReadValue(Field& data, FloatRange& value);

/// The authored part of a particle system; docs/world.md explains the fields.
struct ParticleSettings {
    int MaxParticles = 64;
    float Duration = 1;
    bool Loops = true;
    bool PlaysOnEnable = true;
    float Rate = 0;
    int Burst = 0;

    EmitterShape Shape = EmitterShape::Cone;
    float ShapeRadius = 0;
    float ConeAngle = 0;

    FloatRange Lifetime{1, 1};
    FloatRange Speed;
    FloatRange StartSize{1, 1};
    /// Takes the place of `StartSize` when set. A flat particle uses x and z, any other x and y.
    std::optional<Vector3> StartSizePerAxis;

    float Gravity = 0;
    float Drag = 0;
    float Orbit = 0;
    float Pull = 0;
    bool FollowsEmitter = false;

    std::vector<Color> Colors{Color{1, 1, 1}};
    std::vector<float> Sizes{1};
    ParticleLook Look = ParticleLook::Soft;
    ParticleFacing Facing = ParticleFacing::Camera;
    float Stretch = 0.05f;
    bool IsAdditive = true;

    void Read(Field& data);
};

/// A live particle, in world space.
struct Particle {
    Vector3 Position;
    Vector3 Velocity;
    Vector3 Size;
    float Age;
    float Lifetime;
    std::uint32_t RandomSeed;
};

/// What one emission sets itself, in world space; the rest comes from the settings.
struct EmitParams {
    std::optional<Vector3> Velocity;
    std::optional<float> StartLifetime;
    std::optional<std::uint32_t> RandomSeed;
};

/// A particle ready to be drawn: the corners are `Center` ± `HalfX` ± `HalfY`.
struct Billboard {
    Vector3 Center;
    Vector3 HalfX;
    Vector3 HalfY;
    Color Tint;
    ParticleLook Look;
    bool IsAdditive;

    bool operator==(const Billboard&) const = default;
};

enum class ParticleStop { StopEmittingAndClear, StopEmitting };

/// Particles simulated on the CPU, in game time. Lengths are multiplied by the object's scale along x.
class ParticleSystem final : public Rostered<ParticleSystem> {
public:
    ParticleSettings Settings;

    void Read(Field& data) override { Settings.Read(data); }

    /// These two also reach the systems of the object's descendants. Playing starts over, with the burst.
    void Play();
    void Stop(ParticleStop behaviour = ParticleStop::StopEmitting);
    [[nodiscard]] bool IsEmitting() const { return _isEmitting; }

    /// Whether or not it is playing; nothing happens once it holds `MaxParticles`.
    void Emit(const EmitParams& overrides = {}, int count = 1);

    /// To read and to change, until the next emission or frame.
    [[nodiscard]] std::span<Particle> Particles() { return _particles; }

    void AppendBillboards(Quaternion cameraRotation, std::vector<Billboard>& billboards) const;

private:
    void OnEnabled() override;
    void OnDisabled() override;
    void OnAnimate() override;

    void Start();
    void Move(float deltaTime);
    void EmitOverTime(float deltaTime);

    std::vector<Particle> _particles;
    Random _random;
    Vector3 _lastPosition{0};
    float _time = 0;
    float _owedParticles = 0;
    bool _isEmitting = false;
    bool _isBurstDue = false;
};

}  // namespace Korvath::Engine
