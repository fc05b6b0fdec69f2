/*
 * Blends layers of clips whose speed, fading and starts are driven by parameters, which are kept
 * as floats and found by name hash. A frame first moves the layers on and puts their objects at
 * rest, then adds up the layers that have weight, clears the triggers and tells the running
 * sibling components.
 */
#include "engine/animation/animator.h"

#include "engine/frame_time.h"
#include "engine/name_table.h"
#include "engine/scene/field.h"

namespace Korvath::Engine {

int Animator::StringToHash(std::string_view name) {
    return NameTable::IdOf(name);
}

void Animator::Read(Field& data) {
    if (auto parameters = data.Member("parameters")) {
        parameters->ForEachMember([this](std::string_view name, Field& type) {
            _parameters.push_back({StringToHash(name), type.As<AnimatorParameterType>()});
        });
    }
    data.Read("layers", _layers);
    data.Read("unscaled", _isUnscaled);
    for (const auto& layer : _layers) {
        // Checked once the parameters are read, because `GetFloat` would silently take an
        // undeclared one as 0.
        for (const int used : {layer.Rate, layer.While, layer.Trigger}) {
            if (used != 0 && std::ranges::count(_parameters, used, &AnimatorParameter::NameHash) == 0) {
                data.Fail("a layer uses the undeclared parameter " + std::string(NameTable::NameOf(used)));
            }
        }
    }
}

void Animator::SetFloat(int nameHash, float value) {
    const auto found = std::ranges::find(_parameters, nameHash, &AnimatorParameter::NameHash);
    if (found != _parameters.end()) {
        found->Value = value;
    }
}

float Animator::GetFloat(int nameHash) const {
    const auto found = std::ranges::find(_parameters, nameHash, &AnimatorParameter::NameHash);
    return found == _parameters.end() ? 0 : found->Value;
}

void Animator::OnCreated() {
    for (auto& layer : _layers) {
        layer.Clip.CaptureRestPose();
    }
}

void Animator::OnAnimate() {
    for (auto& layer : _layers) {
        Advance(layer, _isUnscaled ? Time().UnscaledDeltaTime() : Time().DeltaTime());
        // Finished for the whole list before any `Apply`: layers may share an object, and a later
        // `Rest` would wipe out what an earlier layer added.
        layer.Clip.Rest();
    }
    for (const auto& layer : _layers) {
        if (layer.Weight > 0) {
            layer.Clip.Apply(layer.Time, layer.Weight);
        }
    }
    // Cleared after the layers have advanced, so several can answer one trigger, and before
    // `OnAnimatorMove`, so a trigger set there lasts until the next pose.
    for (auto& parameter : _parameters) {
        parameter.Value = parameter.Type == AnimatorParameterType::Trigger ? 0 : parameter.Value;
    }

    const auto& siblings = Owner().Components();
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i]->IsRunning()) {
            siblings[i]->OnAnimatorMove();
        }
    }
}

void Animator::Advance(Layer& layer, float deltaTime) const {
    const float rate = layer.Rate != 0 ? GetFloat(layer.Rate) : 1;
    if (layer.Trigger != 0) {
        const bool starts = GetBool(layer.Trigger);
        // No fade here: the weight is 1 or 0. A clip that does not loop shows its last pose for
        // one frame, then drops out.
        layer.Weight = starts || (layer.Weight > 0 && layer.Time < layer.Clip.Length) ? 1 : 0;
        layer.Time = layer.Clip.Confine(starts ? 0 : layer.Time + rate * deltaTime);
        return;
    }
    const bool plays = rate != 0 && (layer.While == 0 || GetBool(layer.While));
    // With a fade time of 0.15, a frame of 0.03 moves the weight by 0.2, so a full fade takes
    // five.
    layer.Weight = Maths::MoveTowards(layer.Weight, plays ? 1 : 0, layer.FadeTime > 0 ? deltaTime / layer.FadeTime : 1);
    // Time runs on during a fade out and returns to 0 once the weight is gone.
    layer.Time = layer.Weight > 0 ? layer.Clip.Confine(layer.Time + rate * deltaTime) : 0;
}

void Animator::Layer::Read(Field& data) {
    Clip.Read(data);
    data.Read("fade", FadeTime);
    for (const auto& [key, hash] : {std::pair("rate", &Rate), {"while", &While}, {"trigger", &Trigger}}) {
        if (auto name = data.Member(key)) {
            *hash = StringToHash(name->AsText());
        }
    }
}

}  // namespace Korvath::Engine
