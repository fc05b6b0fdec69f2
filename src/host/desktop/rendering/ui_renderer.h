#pragma once

#include <vector>

#include "engine/ui/drawing/draw_list.h"
#include "host/desktop/rendering/gl.h"

namespace Korvath::Desktop {

/// Draws the UI in one call, over whatever the bound surface shows.
class UiRenderer : Gl::Object {
public:
    UiRenderer();
    ~UiRenderer();

    /// Hands what is new in the atlas to the driver, before the lists that use it are drawn. Whether there was any.
    bool Upload(Engine::Atlas& atlas);
    void Draw(const Engine::DrawList& list, Engine::Vector2 screenSize);
    /// The same picture, drawn from a layer that is drawn again only when the UI has changed: while it stays as it was,
    /// a frame costs one screenful of pixels instead of every panel's. `atlasVersion` changes whenever the atlas does.
    /// Leaves `target` bound.
    void DrawKept(const Engine::DrawList& list, std::uint64_t atlasVersion, GLuint target, glm::ivec2 size);

private:
    void DrawList(const Engine::DrawList& list, Engine::Vector2 screenSize);
    [[nodiscard]] bool IsKept(const Engine::DrawList& list, glm::ivec2 size) const;
    void Keep(const Engine::DrawList& list, glm::ivec2 size);
    /// Where the layer holds anything, in squares of the screen.
    void FindCells(const Engine::DrawList& list, glm::ivec2 size);
    void DropLayer();

    Gl::Program _program;
    Gl::Geometry _geometry{2, 2, 2, 4, 4, 4, 4, 2};
    GLuint _texture = 0;

    Gl::Program _layerProgram;
    Gl::Geometry _layerCells{2};
    GLuint _layerFramebuffer = 0;
    GLuint _layerTexture = 0;
    glm::ivec2 _layerSize{};
    /// What the layer shows; empty while it shows nothing that can be kept.
    std::vector<Engine::UiVertex> _keptVertices;
    std::vector<std::uint32_t> _keptIndices;
    std::uint64_t _keptAtlasVersion = 0;
    bool _isLayerCurrent = false;
};

}  // namespace Korvath::Desktop
