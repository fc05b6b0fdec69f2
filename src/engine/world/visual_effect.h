#pragma once

#include "engine/world/particle_system.h"
#include "platform/ordered_map.h"

namespace Korvath::Engine {

/// `Footprint` is the object's scale along x and z; the others belong to its particle system.
KORVATH_ENUM(EffectInput, Radius, Size, Rate, Speed, Footprint);

/// The emitters on and below its object, played as one and tuned by named floats.
class VisualEffect final : public Component {
public:
    void Read(Field& data) override;

    void Play();
    /// Lets the live particles fade.
    void Stop();

    [[nodiscard]] bool HasFloat(const std::string& name) const { return _floats.Contains(name); }
    /// An unknown name is ignored.
    void SetFloat(const std::string& name, float value);

private:
    struct Link {
        Ref<SceneObject> Target;
        EffectInput Drives = EffectInput::Radius;
        float Factor = 1;

        void Read(Field& data);
        void Apply(float value) const;
    };

    OrderedMap<std::string, std::vector<Link>> _floats;
};

}  // namespace Korvath::Engine
