/*
 * Poses scene objects from keyframed curves, each driving one property of one node.
 * `CaptureRestPose` stores the transforms to work from, `Rest` writes them back, and `Apply`
 * samples the curves and adds the result to what the nodes hold. Since position, rotation and
 * scale accumulate, they need a `Rest` before a new pose, or offsets pile up from frame to frame.
 */
#include "engine/animation/animation_clip.h"

#include "engine/scene/field.h"

namespace Korvath::Engine {

void AnimationClip::Read(Field& data) {
    data.Read("length", Length);
    data.Read("loop", Loops);
    data.Require("curves", _curves);
    // Written as a negation so that NaN fails too; `Confine` and `Apply` divide by the length.
    if (!(Length > 0)) {
        data.Fail("a clip's length must be positive");
    }
}

void AnimationClip::CaptureRestPose() {
    for (auto& curve : _curves) {
        if (const auto* node = curve.Node.Get()) {
            curve.RestVector = curve.Property == AnimatedProperty::Scale ? node->LocalScale : node->LocalPosition;
            curve.RestRotation = node->LocalRotation;
        }
    }
}

void AnimationClip::Rest() const {
    for (const auto& curve : _curves) {
        if (auto* node = curve.Node.Get()) {
            switch (curve.Property) {
                case AnimatedProperty::Position: node->LocalPosition = curve.RestVector; break;
                case AnimatedProperty::Rotation: node->LocalRotation = curve.RestRotation; break;
                case AnimatedProperty::Scale: node->LocalScale = curve.RestVector; break;
                // `Apply` sets opacity outright instead of adding to it, so there is nothing to
                // undo.
                case AnimatedProperty::Opacity: break;
            }
        }
    }
}

void AnimationClip::Apply(float time, float weight) const {
    for (const auto& curve : _curves) {
        if (auto* node = curve.Node.Get()) {
            // Phase is a share of the length: with a length of 2, a phase of 0.25 and a looping
            // time of 1.8, 2.3 wraps to 0.3, which is progress 0.15.
            const auto value = curve.At(Confine(time + curve.Phase * Length) / Length);
            switch (curve.Property) {
                case AnimatedProperty::Position: node->LocalPosition += value * weight; break;
                case AnimatedProperty::Rotation: node->LocalRotation *= Maths::Euler(value * weight); break;
                // Scale keys are factors, faded in from 1: a key of 3 at weight 0.5 doubles the
                // scale.
                case AnimatedProperty::Scale: node->LocalScale *= Maths::Lerp(Vector3(1), value, weight); break;
                case AnimatedProperty::Opacity: curve.Faded->SetOpacity(value.x); break;
            }
        }
    }
}

float AnimationClip::Confine(float time) const {
    if (!std::isfinite(time)) {
        return 0;
    }
    // `floor` also wraps negative times forward: -0.5 in a clip of length 2 becomes 1.5.
    return Loops ? time - Length * std::floor(time / Length) : std::clamp(time, 0.0f, Length);
}

void AnimationClip::Curve::Read(Field& data) {
    data.Require("node", Node);
    for (const auto& [name, property] : {std::pair("position", AnimatedProperty::Position),
                                         {"rotation", AnimatedProperty::Rotation},
                                         {"scale", AnimatedProperty::Scale},
                                         {"opacity", AnimatedProperty::Opacity}}) {
        if (Keys.empty() && data.Read(name, Keys)) {
            Property = property;
        }
    }
    if (Property == AnimatedProperty::Opacity) {
        data.Require("node", Faded);
    }
    data.Read("phase", Phase);
    data.Read("smooth", IsSmooth);
    if (!data.Read("times", Times)) {
        for (std::size_t key = 0; key < Keys.size(); ++key) {
            Times.push_back(Maths::InverseLerp(0, static_cast<float>(Keys.size() - 1), static_cast<float>(key)));
        }
    }
    if (Keys.empty() || Times.size() != Keys.size() || !std::ranges::is_sorted(Times)) {
        data.Fail("a curve needs keys for one property, and a rising time for each");
    }
}

Vector3 AnimationClip::Curve::At(float progress) const {
    // Finds the first key later than `progress`, so the span below has a width even where two keys
    // share a time; such a pair makes a jump.
    const auto next = static_cast<std::size_t>(std::ranges::upper_bound(Times, progress) - Times.begin());
    if (next == 0 || next == Keys.size()) {
        return next == 0 ? Keys.front() : Keys.back();
    }
    const float t = Maths::InverseLerp(Times[next - 1], Times[next], progress);
    return Maths::Lerp(Keys[next - 1], Keys[next], IsSmooth ? t * t * (3 - 2 * t) : t);
}

}  // namespace Korvath::Engine
