#pragma once

#include <optional>

#include "engine/ui/drawing/painter.h"
#include "host/desktop/rendering/ui_renderer.h"
#include "host/desktop/rendering/world_renderer.h"

namespace Korvath::Desktop {

enum class Redraw {
    /// Only when the window would show something else.
    IfChanged,
    /// Whatever it shows: its pixels are lost, or were never drawn.
    Always
};

/// All that a frame is drawn from: two that compare equal look the same.
struct Picture {
    glm::ivec2 Size{};
    bool IsPlainMenu = false;
    bool IsSmoothed = false;
    /// None where no camera shows the world, or the UI hides all of it.
    std::optional<WorldView> World;
    std::vector<Engine::UiVertex> Vertices;
    std::vector<std::uint32_t> Indices;
    std::uint64_t AtlasVersion = 0;

    bool operator==(const Picture&) const = default;
};

/// Draws the running engine, the main camera's world and then the UI, at the application's screen size.
/// It lives within the life of a `Window` and of the engine.
class Renderer {
public:
    /// It stands ready to compile the programs that the game names, until it goes.
    Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    ~Renderer();

    /// Draws the frame into the window, unless the window shows that very picture already, so that a still screen
    /// costs next to nothing. Whether it drew, and so whether the window has anything new to present.
    bool DrawToWindow(Redraw when = Redraw::IfChanged);
    /// Whether it draws without a graphics card.
    [[nodiscard]] bool IsSoftware() const { return _isSoftware; }
    /// Draws a frame off screen and reads it back.
    [[nodiscard]] Engine::Bitmap Capture();

    /// Above the lowest quality level, the world's edges are smoothed on screens of up to so many pixels. At first it
    /// is what this machine can afford.
    int MaxSmoothedPixels;

private:
    void WarmUp(const std::vector<std::string>& programs);
    /// Paints the UI and looks at the world, as they stand.
    void Take(Picture& picture);
    /// Whether the two differ in the world that they show alone.
    [[nodiscard]] static bool IsOnlyTheWorldOtherThan(const Picture& shown, const Picture& next);
    void Draw(const Picture& picture, GLuint target);
    void DrawWorld(const Picture& picture, GLuint target);
    /// A menu drawn in software has plain edges, and its UI is drawn again only when it changes.
    [[nodiscard]] bool IsPlainMenu() const;
    Engine::Bitmap PaintPortrait(const Engine::Portrait& portrait, int side);

    bool _isSoftware;
    WorldRenderer _world;
    UiRenderer _ui;
    Engine::Painter _painter;
    std::uint64_t _atlasVersion = 0;
    /// What the window shows, if anything, and the frame being taken.
    std::optional<Picture> _shown;
    Picture _next;
    /// Frames since the last that was drawn, in which the scenery alone changed.
    int _waitingFrames = 0;
    std::optional<Gl::Framebuffer> _multisampled;
    std::optional<Gl::Framebuffer> _resolved;
};

}  // namespace Korvath::Desktop
