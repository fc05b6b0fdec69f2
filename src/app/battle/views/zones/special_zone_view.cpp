/*
 * Shows a zone through an effect that follows its position and radius. SetViewParams moves the
 * object, then passes the same parameters to the applicators, which write them into a visual
 * effect or a particle emitter. The references and tuning values come from data through Read.
 */
#include "app/battle/views/zones/special_zone_view.h"

#include "engine/scene/field.h"

namespace Korvath::App {

void SpecialZoneViewReference::DestroyView() {
    // While the view is still loading there is nothing to destroy; the load checks the row again
    // before it makes one.
    if (View) {
        View->DestroyView();
    }
}

void SpecialZoneGraphParamApplicator::Read(Engine::Field& data) {
    data.Require("vfxGraph", _vfxGraph);
    data.Read("radiusKey", _radiusKey);
}

void SpecialZoneGraphParamApplicator::ApplyZoneParams(const SpecialZoneViewParams& viewParams) {
    _vfxGraph->SetFloat(_radiusKey, viewParams.Radius);
}

void SpecialZoneParticlesParamApplicator::Read(Engine::Field& data) {
    data.Require("particleEmitter", _particleEmitter);
    data.Read("applyToEmitter", _applyToEmitter);
    data.Read("emitterCoefficient", _emitterCoefficient);
    data.Read("applyToStartSize", _applyToStartSize);
    data.Read("startSizeCoefficient", _startSizeCoefficient);
}

void SpecialZoneParticlesParamApplicator::ApplyZoneParams(const SpecialZoneViewParams& viewParams) {
    auto& settings = _particleEmitter->Settings;
    if (_applyToEmitter) {
        // Computed from the coefficient and not from the present value, so repeated calls do not
        // add up.
        settings.ShapeRadius = _emitterCoefficient * viewParams.Radius;
    }
    if (!_applyToStartSize) {
        return;
    }
    const auto size = _startSizeCoefficient * viewParams.Radius;
    // With one size for the whole particle, only the x coefficient counts.
    if (!settings.StartSizePerAxis) {
        settings.StartSize = {size.x, size.x};
        return;
    }
    for (int axis = 0; axis < size.length(); ++axis) {
        // With radius 3 and coefficients (2, 0, 1), x becomes 6, z becomes 3, and y stays as it
        // was.
        if (_startSizeCoefficient[axis] > 0) {
            (*settings.StartSizePerAxis)[axis] = size[axis];
        }
    }
}

void SpecialZoneView::Read(Engine::Field& data) {
    data.Require("vfxSample", _vfxSample);
    data.Read("paramApplicators", _paramApplicators);
    data.Read("timeToWaitBeforeDestroy", _timeToWaitBeforeDestroy);
}

void SpecialZoneView::SetViewParams(const SpecialZoneViewParams& viewParams) {
    Owner().SetPosition(viewParams.Position);
    for (const auto& applicator : _paramApplicators) {
        applicator->ApplyZoneParams(viewParams);
    }
}

void SpecialZoneView::DestroyView() {
    _vfxSample->StopEffect();
    Owner().DestroyAfter(_timeToWaitBeforeDestroy);
}

}  // namespace Korvath::App
