#include <SDL.h>

#include "app/meta/splash_loading_service.h"
#include "app/startup/support/test_game.h"
#include "app/ui/base/screens.h"
#include "bindings/view_model.h"
#include "engine/runtime.h"
#include "host/desktop/desktop_host.h"
#include "host/desktop/rendering/gl.h"

namespace Korvath::Launcher {
namespace {

using App::ScreenDefinition;

/// The game in an offscreen window, as the player's window would show it.
class StillScreen : public Testing::GameTest {
protected:
    StillScreen() { Player.Resize(640, 360); }

    /// How many frames the window was drawn in, of so many.
    int DrawnIn(int frames) {
        int drawn = 0;
        for (int frame = 0; frame < frames; ++frame) {
            const auto before = Desktop::Gl::Drawn().Calls;
            Step();
            drawn += Desktop::Gl::Drawn().Calls > before;
        }
        return drawn;
    }

    void ShowStillHangar() {
        Play();
        App::Forget(Locate<App::IScreenService>().ShowScreen(ScreenDefinition::Hangar));
        WaitForScreen(ScreenDefinition::Hangar);
        StepFor(1);
    }

    static void Push(SDL_Event event) { SDL_PushEvent(&event); }

    Desktop::DesktopHost Window{{.Width = 640, .Height = 360, .Offscreen = true}};
    Subscription Polling = Engine::Runtime::Current().On(Engine::Phase::Input, [this] { Window.Poll(); });
};

TEST_F(StillScreen, AHangarThatDoesNotChangeIsNotDrawnAgainAndWhatChangesOnItIsDrawnAtOnce) {
    ShowStillHangar();
    EXPECT_EQ(DrawnIn(50), 0);

    auto& hangar = Player.Get<Bindings::ViewModel>("Hangar");
    Bindings::GetInteger(hangar, "unlocked-robots-count")->SetValue(7);
    EXPECT_EQ(DrawnIn(1), 1) << "the new count";
    EXPECT_EQ(DrawnIn(20), 0);

    // The overlay's wheel turns for as long as it shows, and the screen is still again once it has gone.
    auto& overlay = Locate<App::SplashLoadingService>();
    overlay.ShowLoading();
    EXPECT_EQ(DrawnIn(20), 20);
    overlay.HideLoading();
    EXPECT_EQ(DrawnIn(1), 1) << "the overlay gone";
    EXPECT_EQ(DrawnIn(20), 0);
}

TEST_F(StillScreen, AWindowThatLostItsPixelsIsDrawnAgainAndInputStillCountsWhileNothingIsDrawn) {
    ShowStillHangar();
    ASSERT_EQ(DrawnIn(10), 0);
    Push({.window = {.type = SDL_WINDOWEVENT, .event = SDL_WINDOWEVENT_EXPOSED}});
    EXPECT_EQ(DrawnIn(1), 1);
    EXPECT_EQ(DrawnIn(10), 0);

    // The title bar's home button.
    const auto home = Testing::UiDriver::AimAt(Player.Find("Hangar/GoHome"));
    const int x = static_cast<int>(home.x);
    const int y = 360 - 1 - static_cast<int>(home.y);
    Push({.motion = {.type = SDL_MOUSEMOTION, .x = x, .y = y}});
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        Push({.button = {.type = type, .button = SDL_BUTTON_LEFT, .x = x, .y = y}});
    }
    WaitForScreen(ScreenDefinition::Home);
    // The scenery behind the home screen turns and drifts, and a menu's scenery is drawn in every other frame.
    EXPECT_EQ(DrawnIn(10), 5);
}

}  // namespace
}  // namespace Korvath::Launcher
