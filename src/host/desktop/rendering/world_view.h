#pragma once

#include <vector>

#include "engine/ui/drawing/sprite.h"
#include "engine/world/camera.h"
#include "engine/world/lighting.h"
#include "engine/world/mesh_renderer.h"
#include "engine/world/particle_system.h"

namespace Korvath::Desktop {

/// All that one picture of the world is made from: two that compare equal look the same.
struct WorldView {
    /// A mesh renderer as it stands when the picture is taken.
    struct Model {
        std::shared_ptr<const Engine::Mesh> Shown;
        Engine::Color Tint;
        Engine::Color Emission;
        Engine::Blend Blending;
        bool CastsShadow;
        glm::mat4 ToWorld;

        Model(const Engine::MeshRenderer& renderer, const glm::mat4& toWorld)
            : Shown(renderer.Shown),
              Tint(renderer.Tint),
              Emission(renderer.Emission),
              Blending(renderer.Blending),
              CastsShadow(renderer.CastsShadow),
              ToWorld(toWorld) {}

        bool operator==(const Model&) const = default;
    };

    /// Shows the running scenes. The lists keep their memory.
    void LookThrough(const Engine::Camera& camera, float aspect);
    /// Shows a template alone, in a light of its own, on nothing.
    [[nodiscard]] static WorldView Of(const Engine::Portrait& portrait);

    Engine::Vector3 Eye{};
    glm::mat4 ToClip{1};
    Engine::LightingSettings Light;
    /// Fog begins below the first height, and is complete so many units further down. None when that is not positive.
    Engine::Vector2 GroundFog{};
    bool HasSky = false;
    bool HasShadows = false;
    std::vector<Model> Models;
    std::vector<Engine::Billboard> Billboards;

    bool operator==(const WorldView&) const = default;
};

}  // namespace Korvath::Desktop
