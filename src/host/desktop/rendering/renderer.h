#pragma once

#include <optional>

#include "engine/ui/drawing/painter.h"
#include "host/desktop/rendering/ui_renderer.h"
#include "host/desktop/rendering/world_renderer.h"

namespace Korvath::Desktop {

/// Draws the running engine, the main camera's world and then the UI, at the application's screen size.
/// It lives within the life of a `Window` and of the engine.
class Renderer {
public:
    Renderer();

    void DrawToWindow() { Draw(0); }
    /// Draws a frame off screen and reads it back.
    [[nodiscard]] Engine::Bitmap Capture();

    /// Smooths the world's edges above the lowest quality level. It starts off where the processor does the drawing.
    bool MayMultisample = !Gl::IsSoftwareRenderer();

private:
    void Draw(GLuint target);
    void DrawWorld(GLuint target, glm::ivec2 size);
    Engine::Bitmap PaintPortrait(const Engine::Portrait& portrait, int side);

    WorldRenderer _world;
    UiRenderer _ui;
    Engine::Painter _painter;
    WorldView _view;
    std::optional<Gl::Framebuffer> _multisampled;
    std::optional<Gl::Framebuffer> _resolved;
};

}  // namespace Korvath::Desktop
