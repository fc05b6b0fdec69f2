/*
 * Owns the SDL window and its OpenGL ES 3 context, and turns SDL events into the engine's input.
 * The constructor looks for a missing display both before and after SDL starts, and its failures
 * go through Fail, which cleans up and throws. Poll drains the event queue into InputState and
 * reports on the window itself; mouse and finger positions leave here in pixels counted from the
 * bottom left.
 */
#include "host/desktop/window.h"

#include <cstdlib>
#include <memory>

#include <SDL.h>

#if __has_feature(address_sanitizer)
// Graphics drivers keep memory in globals. Once they are unloaded, the leak checker would take that for lost.
extern "C" int dlclose(void*) {
    return 0;
}

// SDL leaves its connection to the desktop's message bus open.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
#endif

namespace Korvath::Desktop {
namespace {

using namespace Engine;

constexpr float DefaultDpi = 96;

std::optional<Key> ToKey(SDL_Keycode code) {
    switch (code) {
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::Enter;
        case SDLK_BACKSPACE: return Key::Backspace;
        default: return std::nullopt;
    }
}

std::optional<MouseButton> ToButton(int button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return MouseButton::Left;
        case SDL_BUTTON_RIGHT: return MouseButton::Right;
        case SDL_BUTTON_MIDDLE: return MouseButton::Middle;
        default: return std::nullopt;
    }
}

// A variable that is set but empty counts as unset, and null is ruled out before the first letter
// is read.
bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value && *value;
}

/// Asked for a display that cannot be there, the Wayland client library would print a line of its own.
bool CannotHaveADisplay() {
    const bool isDriverChosen = IsSet("SDL_VIDEODRIVER") || SDL_GetHint(SDL_HINT_VIDEODRIVER);
    // The client library finds a socket by name only in the runtime folder.
    const bool mayHaveWayland = IsSet("WAYLAND_SOCKET") || IsSet("XDG_RUNTIME_DIR") ||
                                (IsSet("WAYLAND_DISPLAY") && *std::getenv("WAYLAND_DISPLAY") == '/');
    return !isDriverChosen && !mayHaveWayland && !IsSet("DISPLAY");
}

/// Without a display SDL falls back on a driver that shows nothing, and the game would seem to hang.
bool FellBackToNoDisplay() {
    // Call this only after SDL_Init has succeeded, since SDL has no driver name before that and
    // returns null.
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    const char* wanted = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return (driver == "offscreen" || driver == "dummy") && !(wanted && driver == wanted);
}

}  // namespace

Window::Window(const WindowSettings& settings) {
    if (settings.Offscreen) {
        // The override outranks the environment variable. It also makes both display checks pass,
        // as each lets a driver through that was asked for by name.
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    }
    // Without this a finger would also arrive as a mouse, and be counted twice. The next hint lets
    // the click that focuses the window reach the game too.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (CannotHaveADisplay()) {
        SDL_SetError("neither X11 nor Wayland is available");
        Fail("Cannot open a display");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        Fail("Cannot open a display");
    }
    if (FellBackToNoDisplay()) {
        SDL_SetError("neither X11 nor Wayland is available");
        Fail("Cannot open a display");
    }

    // The attributes must be set before the window is made, as SDL chooses its pixel format from
    // them.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    for (const auto channel : {SDL_GL_RED_SIZE, SDL_GL_GREEN_SIZE, SDL_GL_BLUE_SIZE}) {
        SDL_GL_SetAttribute(channel, 8);
    }
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    _window = SDL_CreateWindow(settings.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, settings.Width,
                               settings.Height, SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    _context = _window ? SDL_GL_CreateContext(_window) : nullptr;
    if (!_context) {
        Fail("Cannot start OpenGL ES 3");
    }
    SDL_SetWindowMinimumSize(_window, 480, 270);
    SDL_GL_SetSwapInterval(1);
}

// Throws from the constructor, after which the destructor does not run, so Close has to be called
// here. The message is put together first, because shutting SDL down can lose its error text.
void Window::Fail(const std::string& what) {
    const auto message = what + ": " + SDL_GetError() + ".";
    Close();
    throw DisplayException(message);
}

// Copes with a window that is only partly made. The context goes before its window, and SDL itself
// last.
void Window::Close() {
    if (_context) {
        SDL_GL_DeleteContext(_context);
    }
    if (_window) {
        SDL_DestroyWindow(_window);
    }
    SDL_Quit();
}

Window::News Window::Poll(InputState& input) {
    using namespace InputEvents;
    News news;
    for (SDL_Event event; SDL_PollEvent(&event);) {
        switch (event.type) {
            case SDL_QUIT: news.IsClosed = true; break;
            case SDL_MOUSEMOTION: input.Post(MouseMoved{ToPixels(event.motion.x, event.motion.y)}); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                if (const auto button = ToButton(event.button.button)) {
                    // The pointer is moved first, so that the press counts where it happened even
                    // if no motion event came before it.
                    input.Post(MouseMoved{ToPixels(event.button.x, event.button.y)});
                    input.Post(MouseButtonChanged{*button, event.type == SDL_MOUSEBUTTONDOWN});
                }
                break;
            case SDL_MOUSEWHEEL: input.Post(WheelTurned{{event.wheel.preciseX, event.wheel.preciseY}}); break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP:
                input.IsTouchSupported = true;
                input.Post(ToTouch(event.tfinger));
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                if (const auto key = ToKey(event.key.keysym.sym)) {
                    input.Post(KeyChanged{*key, event.type == SDL_KEYDOWN});
                }
                break;
            case SDL_TEXTINPUT: input.Post(TextTyped{event.text.text}); break;
            case SDL_WINDOWEVENT:
                switch (event.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_GAINED: _hasFocus = true; break;
                    case SDL_WINDOWEVENT_FOCUS_LOST: _hasFocus = false; break;
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_RESTORED: news.IsExposed = true; break;
                    default: break;
                }
                break;
            default: break;
        }
    }
    // Focus is remembered between calls, because SDL tells only of changes; the closed and exposed
    // flags cover this call alone.
    news.HasFocus = _hasFocus;
    news.IsMinimized = (SDL_GetWindowFlags(_window) & SDL_WINDOW_MINIMIZED) != 0;
    return news;
}

void Window::Present() {
    SDL_GL_SwapWindow(_window);
}

glm::ivec2 Window::Size() const {
    glm::ivec2 size{};
    SDL_GL_GetDrawableSize(_window, &size.x, &size.y);
    return {std::max(size.x, 1), std::max(size.y, 1)};
}

float Window::Dpi() const {
    float dpi = 0;
    const bool isKnown = SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(_window), &dpi, nullptr, nullptr) == 0;
    return isKnown && dpi > 0 ? dpi : DefaultDpi;
}

std::string Window::SystemLanguage() {
    const std::unique_ptr<SDL_Locale, void (*)(void*)> locales(SDL_GetPreferredLocales(), SDL_free);
    // Only the first locale counts. A three-letter code such as 'fil' gives English, as does an
    // empty list.
    return locales && locales->language && SDL_strlen(locales->language) == 2 ? locales->language : "en";
}

bool Window::OpenInBrowser(const std::string& url) {
    return (url.starts_with("https://") || url.starts_with("http://")) && SDL_OpenURL(url.c_str()) == 0;
}

Vector2 Window::ToPixels(int x, int y) const {
    glm::ivec2 points{};
    SDL_GetWindowSize(_window, &points.x, &points.y);
    // SDL counts points down from the top left. In a window of 1280 by 720 points with 2560 by
    // 1440 pixels, the point (0, 0) has its middle at (0.5, 719.5), which becomes (1, 1439).
    return (Vector2(x, points.y - 1 - y) + 0.5f) * Vector2(Size()) / Vector2(points);
}

// Gives each finger a small, steady number in place of the system's id. With A in slot 0 and B in
// slot 1, lifting A frees slot 0, and the next finger takes it while B stays 1. Slots are never
// removed, as that would renumber the fingers after them.
Touch Window::ToTouch(const SDL_TouchFingerEvent& finger) {
    auto slot = std::ranges::find(_fingers, std::optional(finger.fingerId));
    if (slot == _fingers.end()) {
        slot = std::ranges::find(_fingers, std::optional<std::int64_t>());
    }
    if (slot == _fingers.end()) {
        slot = _fingers.emplace(slot);
    }
    *slot = finger.type == SDL_FINGERUP ? std::nullopt : std::optional(finger.fingerId);
    return {.FingerId = static_cast<int>(slot - _fingers.begin()),
            .Phase = finger.type == SDL_FINGERDOWN ? TouchPhase::Began
                     : finger.type == SDL_FINGERUP ? TouchPhase::Ended
                                                   : TouchPhase::Held,
            .Position = Vector2(finger.x, 1 - finger.y) * Vector2(Size())};
}

}  // namespace Korvath::Desktop
