#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/ext/vector_int2.hpp>

#include "engine/ui/input.h"
#include "platform/errors.h"

struct SDL_Window;
struct SDL_TouchFingerEvent;

namespace Korvath::Desktop {

/// There is no display, or no OpenGL ES 3 on it. The message is one line for the player.
KORVATH_EXCEPTION(DisplayException, Exception);

struct WindowSettings {
    std::string Title = "Korvath";
    int Width = 1280;
    int Height = 720;
    /// Draws without a display.
    bool Offscreen = false;
};

/// A resizable window whose OpenGL ES 3 context is current on the thread that made it.
class Window {
public:
    /// What happened to the window itself.
    struct News {
        bool IsClosed = false;
        bool HasFocus = true;
        bool IsMinimized = false;
        /// The system has lost what the window showed, or never had it, and the window must be drawn again.
        bool IsExposed = false;
    };

    explicit Window(const WindowSettings& settings);
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window() { Close(); }

    /// Hands the player's input since the last call to `input`.
    News Poll(Engine::InputState& input);
    void Present();

    /// In pixels, of which a high-density display has several to a point.
    [[nodiscard]] glm::ivec2 Size() const;
    [[nodiscard]] float Dpi() const;

    /// The two-letter code of the player's language.
    [[nodiscard]] static std::string SystemLanguage();
    /// Hands an http or https address to the player's browser. False for anything else, or if that fails.
    static bool OpenInBrowser(const std::string& url);

private:
    [[noreturn]] void Fail(const std::string& what);
    void Close();
    [[nodiscard]] Engine::Vector2 ToPixels(int x, int y) const;
    [[nodiscard]] Engine::Touch ToTouch(const SDL_TouchFingerEvent& finger);

    SDL_Window* _window = nullptr;
    void* _context = nullptr;
    bool _hasFocus = true;
    /// The system's id of the finger in each slot.
    std::vector<std::optional<std::int64_t>> _fingers;
};

}  // namespace Korvath::Desktop
