#pragma once

#include <memory>

#include "host/desktop/window.h"

namespace Korvath::Desktop {

class Renderer;

/// Shows the running engine in a window, and gives it the player's input and the application's signals. From its making
/// on, every frame of the engine that looks other than the one that the window shows is drawn, and only those: input is
/// still taken every frame. Make it before the first scene is loaded, and end it before the engine.
class DesktopHost {
public:
    /// Throws `DisplayException`.
    explicit DesktopHost(const WindowSettings& settings = {});
    ~DesktopHost();

    /// Runs frames at the target frame rate until the application asks to quit, as closing the window does.
    void Run();
    /// Takes the window's news and input, for the next frame of a loop that somebody else runs.
    void Poll();
    /// What `Run` holds the frames to: the target, less while minimized, and less for a menu drawn in software.
    [[nodiscard]] int FrameRate() const;

private:
    void Draw();

    Window _window;
    std::unique_ptr<Renderer> _renderer;
    Window::News _news;
    /// Whether the window needs drawing whatever the frame shows.
    bool _isDamaged = true;
    Subscription _frames;
    Subscription _links;
};

}  // namespace Korvath::Desktop
