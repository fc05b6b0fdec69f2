#pragma once

#include <unordered_map>

#include "host/desktop/rendering/gl.h"
#include "host/desktop/rendering/world_view.h"

namespace Korvath::Desktop {

/// Draws the sky, solid meshes, shadows on the ground, translucent meshes and billboards, in that order.
class WorldRenderer {
public:
    WorldRenderer();

    /// Replaces all that the bound surface shows.
    void Draw(const WorldView& view);
    /// Draws nothing with each named program ("world/mesh", "world/shadow", "world/sky", "world/billboard") in the
    /// state of its pass, so that the driver has it ready for that state. Returns the names it does not know.
    std::vector<std::string> WarmUp(const std::vector<std::string>& programs);

private:
    /// A mesh on the GPU, for as long as the mesh lives.
    struct StoredMesh {
        explicit StoredMesh(const std::shared_ptr<const Engine::Mesh>& mesh);

        std::weak_ptr<const Engine::Mesh> Source;
        Gl::Geometry Surface{3, 3, 4, 1};
        Gl::Geometry Silhouette{3};
    };

    struct Item {
        const WorldView::Model* Model;
        const StoredMesh* Stored;
        float Distance;
    };

    struct BillboardVertex {
        Engine::Vector3 Position;
        Engine::Vector3 CornerAndLook;
        Engine::Vector4 Paint;
    };

    void Sort(const WorldView& view);
    void DrawMeshes(const WorldView& view, const std::vector<Item>& items);
    void DrawSky(const WorldView& view);
    void DrawShadows(const WorldView& view);
    void DrawBillboards(const WorldView& view);

    Gl::Program _meshProgram;
    Gl::Program _shadowProgram;
    Gl::Program _skyProgram;
    Gl::Program _billboardProgram;
    std::unordered_map<const Engine::Mesh*, StoredMesh> _meshes;

    std::vector<Item> _solids;
    std::vector<Item> _translucents;
    std::vector<Item> _shadowCasters;

    Gl::Geometry _billboards{3, 3, 4};
    std::vector<const Engine::Billboard*> _billboardOrder;
    std::vector<BillboardVertex> _billboardVertices;
    std::vector<std::uint32_t> _billboardIndices;
};

}  // namespace Korvath::Desktop
