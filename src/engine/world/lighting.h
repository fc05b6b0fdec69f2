#pragma once

#include "engine/maths.h"
#include "engine/scene/roster.h"

namespace Korvath::Engine {

/// The light, sky and fog of a place.
struct LightingSettings {
    /// The way the sunlight travels; of length 1.
    Vector3 SunDirection = glm::normalize(Vector3(0.45f, -0.8f, 0.4f));
    Color Sun{0.85f, 0.8f, 0.7f};
    /// The light on faces that look up, and on those that look down.
    Color SkyLight{0.45f, 0.5f, 0.62f};
    Color GroundLight{0.22f, 0.2f, 0.2f};
    /// The light on faces seen at a grazing angle.
    Color Rim{0.15f, 0.2f, 0.28f};
    /// The backdrop, from the top of the screen to its bottom.
    Color SkyTop{0.05f, 0.08f, 0.14f};
    Color SkyBottom{0.14f, 0.19f, 0.27f};
    Color Fog{0.14f, 0.19f, 0.27f};
    /// Distances from the camera.
    float FogStart = 900;
    float FogEnd = 2200;
    /// How dark a shadow on the ground (y = 0) is, from 0 to 1.
    float ShadowStrength = 0.45f;

    bool operator==(const LightingSettings&) const = default;
};

/// The newest running one lights the world.
class Lighting final : public Rostered<Lighting> {
public:
    /// The defaults when there is none.
    [[nodiscard]] static LightingSettings Current();

    LightingSettings Settings;

    void Read(Field& data) override;
};

}  // namespace Korvath::Engine
