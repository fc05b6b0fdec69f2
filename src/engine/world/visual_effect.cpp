/*
 * Plays, stops and tunes a group of particle systems. Links read from data tie a named float to
 * targets, and SetFloat writes the value, times each link's factor, into a target's settings or
 * scale.
 */
#include "engine/world/visual_effect.h"

#include "engine/scene/field.h"
#include "engine/scene/scene_object.h"

namespace Korvath::Engine {

void VisualEffect::Read(Field& data) {
    data.Read("floats", _floats);
}

void VisualEffect::Play() {
    // Play itself reaches descendants, so a nested emitter may be started more than once; that
    // only resets the same flags and timers.
    for (auto* emitter : Owner().GetAllInChildren<ParticleSystem>()) {
        emitter->Play();
    }
}

void VisualEffect::Stop() {
    for (auto* emitter : Owner().GetAllInChildren<ParticleSystem>()) {
        emitter->Stop();
    }
}

void VisualEffect::SetFloat(const std::string& name, float value) {
    if (const auto* links = _floats.Find(name)) {
        for (const auto& link : *links) {
            // The result replaces the old setting: a value of 3 with a factor of 0.5 writes 1.5,
            // whatever was there.
            link.Apply(value * link.Factor);
        }
    }
}

void VisualEffect::Link::Read(Field& data) {
    data.Require("target", Target);
    data.Read("drives", Drives);
    data.Read("factor", Factor);
    if (Drives != EffectInput::Footprint && Target && !Target->Get<ParticleSystem>()) {
        data.Fail("the target has no particle system");
    }
}

void VisualEffect::Link::Apply(float value) const {
    // May be null for Footprint, which Read accepts without a particle system and which does not
    // use it.
    const Ref emitter = Target->Get<ParticleSystem>();
    switch (Drives) {
        case EffectInput::Radius: emitter->Settings.ShapeRadius = value; break;
        case EffectInput::Size: emitter->Settings.StartSize = {value, value}; break;
        case EffectInput::Rate: emitter->Settings.Rate = value; break;
        case EffectInput::Speed: emitter->Settings.Speed = {value, value}; break;
        case EffectInput::Footprint: Target->LocalScale.x = Target->LocalScale.z = value; break;
    }
}

}  // namespace Korvath::Engine
