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
    /// It stands ready to compile the programs that the game names, until it goes.
    Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    ~Renderer();

    void DrawToWindow() { Draw(0); }
    /// Whether it draws without a graphics card.
    [[nodiscard]] bool IsSoftware() const { return _isSoftware; }
    /// Draws a frame off screen and reads it back.
    [[nodiscard]] Engine::Bitmap Capture();

    /// Above the lowest quality level, the world's edges are smoothed on screens of up to so many pixels. At first it
    /// is what this machine can afford.
    int MaxSmoothedPixels;

private:
    void WarmUp(const std::vector<std::string>& programs);
    void Draw(GLuint target);
    void DrawWorld(GLuint target, glm::ivec2 size);
    /// A menu drawn in software has plain edges, and its UI is drawn again only when it changes.
    [[nodiscard]] bool IsPlainMenu() const;
    Engine::Bitmap PaintPortrait(const Engine::Portrait& portrait, int side);

    bool _isSoftware;
    WorldRenderer _world;
    UiRenderer _ui;
    Engine::Painter _painter;
    WorldView _view;
    std::optional<Gl::Framebuffer> _multisampled;
    std::optional<Gl::Framebuffer> _resolved;
};

}  // namespace Korvath::Desktop
