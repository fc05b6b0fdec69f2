#pragma once

#include "engine/scene/fadeable.h"
#include "engine/scene/scene_object.h"
#include "platform/enum_names.h"

namespace Korvath::Engine {

KORVATH_ENUM(AnimatedProperty, Position, Rotation, Scale, Opacity);

/// Keyframed changes to the rest pose of some objects; docs/world.md explains the fields.
/// To pose them, `Rest` every clip that shares them, then `Apply` those that play.
class AnimationClip {
public:
    float Length = 1;
    bool Loops = false;

    void Read(Field& data);

    /// Takes the objects' present transforms as the rest pose.
    void CaptureRestPose();
    /// Returns what this clip animates to the rest pose, and leaves all else alone.
    void Rest() const;
    void Apply(float time, float weight) const;

    /// Wraps or clamps a time into the clip.
    [[nodiscard]] float Confine(float time) const;

private:
    struct Curve {
        Ref<SceneObject> Node;
        Ref<IFadeable> Faded;
        AnimatedProperty Property = AnimatedProperty::Position;
        /// Spread evenly over the clip unless `Times` places them.
        std::vector<Vector3> Keys;
        std::vector<float> Times;
        float Phase = 0;
        bool IsSmooth = true;
        Vector3 RestVector{0};
        Quaternion RestRotation = Maths::NoRotation;

        void Read(Field& data);
        [[nodiscard]] Vector3 At(float progress) const;
    };

    std::vector<Curve> _curves;
};

}  // namespace Korvath::Engine
