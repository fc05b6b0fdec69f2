#pragma once

#include "app/battle/views/components.h"
#include "app/battle/views/effects/vfx_applicator.h"
#include "engine/world/visual_effect.h"

namespace Korvath::App {

struct SpecialZoneViewParams {
    Engine::Vector3 Position{};
    float Radius = 0;
};

/// Fits a part of a zone's view to the zone.
class SpecialZoneParamApplicator : public Engine::Component {
public:
    virtual void ApplyZoneParams(const SpecialZoneViewParams& viewParams) = 0;
};

/// Hands the radius to a named float of a visual effect.
class SpecialZoneGraphParamApplicator final : public SpecialZoneParamApplicator {
    void Read(Engine::Field& data) override;
    void ApplyZoneParams(const SpecialZoneViewParams& viewParams) override;

    Engine::Ref<Engine::VisualEffect> _vfxGraph;
    std::string _radiusKey = "Radius";
};

/// Makes an emitter's radius, or its particles' size, a multiple of the radius.
class SpecialZoneParticlesParamApplicator final : public SpecialZoneParamApplicator {
    void Read(Engine::Field& data) override;
    void ApplyZoneParams(const SpecialZoneViewParams& viewParams) override;

    Engine::Ref<Engine::ParticleSystem> _particleEmitter;
    bool _applyToEmitter = false;
    float _emitterCoefficient = 1;
    bool _applyToStartSize = false;
    /// An axis whose coefficient is not positive keeps its size.
    Engine::Vector3 _startSizeCoefficient{1};
};

/// A zone as the player sees it, on the root of its template. Its effect starts as it is made.
class SpecialZoneView final : public Engine::Component {
public:
    void Read(Engine::Field& data) override;

    void SetViewParams(const SpecialZoneViewParams& viewParams);
    /// Stops the effect, and leaves it time to fade.
    void DestroyView();

private:
    void OnCreated() override { _vfxSample->StartEffect(); }

    Engine::Ref<VfxSample> _vfxSample;
    std::vector<Engine::Ref<SpecialZoneParamApplicator>> _paramApplicators;
    float _timeToWaitBeforeDestroy = 0;
};

}  // namespace Korvath::App
