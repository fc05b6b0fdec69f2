#pragma once

#include <vector>

#include "engine/ui/drawing/sprite.h"
#include "engine/world/camera.h"
#include "engine/world/lighting.h"
#include "engine/world/mesh_renderer.h"
#include "engine/world/particle_system.h"

namespace Korvath::Desktop {

/// All that one picture of the world is made from.
struct WorldView {
    struct Model {
        const Engine::MeshRenderer* Renderer;
        glm::mat4 ToWorld;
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
};

}  // namespace Korvath::Desktop
