/*
 * Drives the engine from a desktop window: each turn polls the window, steps the runtime and then
 * sleeps until the frame's time is up. Polling must come first, because the step calls Draw in its
 * draw phase, and Draw relies on the news and the damage mark that polling has left.
 */
#include "host/desktop/desktop_host.h"

#include <chrono>
#include <thread>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "host/desktop/rendering/renderer.h"

namespace Korvath::Desktop {
namespace {

using namespace Engine;
using std::chrono::steady_clock;

constexpr int MinimizedFrameRate = 10;
/// Enough for a menu's idle motion, at half the cost of a battle's rate.
constexpr int SoftwareMenuFrameRate = 30;

}  // namespace

// The header's member order matters: the window is made before the renderer and outlives it, and
// the subscriptions end first, so no callback meets a renderer that is gone.
DesktopHost::DesktopHost(const WindowSettings& settings)
    : _window(settings),
      _renderer(std::make_unique<Renderer>()),
      _frames(Runtime::Current().On(Phase::Draw, [this] { Draw(); })),
      _links(App().UrlRequested.Subscribe([](const std::string& url) {
          if (!Window::OpenInBrowser(url)) {
              Log::Warning("Cannot open " + url);
          }
      })) {
    App().ScreenSize = _window.Size();
    App().ScreenDpi = _window.Dpi();
    App().SystemLanguage = Window::SystemLanguage();
}

// Defined here because the header only declares Renderer, and the unique pointer needs the full
// type to delete it.
DesktopHost::~DesktopHost() = default;

void DesktopHost::Run() {
    for (auto frameEnd = steady_clock::now(); !App().IsQuitRequested;) {
        Poll();
        Runtime::Current().Step();
        if (const int rate = FrameRate(); rate > 0) {
            // Counting from the last deadline keeps the pace even. At 50 frames a second deadlines
            // lie 20 ms apart; after a frame of 70 ms the present time wins, so lost frames are
            // not made up in a rush.
            frameEnd = std::max(frameEnd + steady_clock::duration(std::chrono::seconds(1)) / rate, steady_clock::now());
            std::this_thread::sleep_until(frameEnd);
        }
    }
}

int DesktopHost::FrameRate() const {
    const auto& graphics = App().Graphics;
    if (_news.IsMinimized) {
        return MinimizedFrameRate;
    }
    if (graphics.IsMenu && _renderer->IsSoftware()) {
        // A target of 60 becomes 30, one of 20 stays, and one of zero, which means no limit
        // elsewhere, becomes 30.
        return graphics.TargetFrameRate > 0 ? std::min(graphics.TargetFrameRate, SoftwareMenuFrameRate)
                                            : SoftwareMenuFrameRate;
    }
    return graphics.TargetFrameRate;
}

void DesktopHost::Poll() {
    auto& app = App();
    const auto before = std::exchange(_news, _window.Poll(Input()));
    app.ScreenSize = _window.Size();
    // Only ever adds a request, so one made by the game is not undone by a window that is still
    // open.
    app.IsQuitRequested |= _news.IsClosed;
    // Nothing is drawn while minimized, so coming back needs a fresh picture even if the frame is
    // unchanged.
    _isDamaged |= _news.IsExposed || (before.IsMinimized && !_news.IsMinimized);
    if (_news.HasFocus != before.HasFocus) {
        app.FocusChanged.Raise(_news.HasFocus);
    }
    if (_news.IsMinimized != before.IsMinimized) {
        app.PauseChanged.Raise(_news.IsMinimized);
    }
}

void DesktopHost::Draw() {
    // Leaves before the damage mark is read and cleared, so it is kept for the first frame after
    // the window returns.
    if (_news.IsMinimized) {
        return;
    }
    if (_renderer->DrawToWindow(std::exchange(_isDamaged, false) ? Redraw::Always : Redraw::IfChanged)) {
        _window.Present();
    }
}

}  // namespace Korvath::Desktop
