/*
 * Runs the desktop host offscreen inside the UI test engine. Input is pushed onto SDL's queue
 * before the host's loop starts, and a button counts what reaches it. The host is also asked for
 * its frame rate under several settings, and started in a child process without a display to read
 * its complaint.
 */
#include "host/desktop/desktop_host.h"

#include <SDL.h>

#include "engine/application.h"
#include "engine/ui/support/ui_test.h"
#include "engine/ui/widgets/controls.h"
#include "host/desktop/rendering/gl.h"

namespace Korvath::Desktop {
namespace {

using namespace Engine;
using Host = Testing::UiTest;

void Push(SDL_Event event) {
    SDL_PushEvent(&event);
}

TEST_F(Host, MouseAndFingerClickWhereTheWindowShowsAButtonAndClosingQuits) {
    DesktopHost host({.Width = 640, .Height = 360, .Offscreen = true});
    EXPECT_EQ(App().ScreenSize, Vector2(640, 360));
    int clicks = 0;
    auto& button = *Player.Show(R"({"Rect": "top-left 300", "Panel": "#fff", "Button": {}})").Get<Button>();
    const auto counting = button.OnClick.Subscribe([&] {
        if (++clicks == 2) {
            Push({.type = SDL_QUIT});
        }
    });
    // Ends the loop after some 50 frames if the clicks do not arrive, so that the checks below
    // fail instead of the test hanging.
    const auto givingUp =
        Runtime::Current().On(Phase::Update, [] { App().IsQuitRequested |= Time().FrameCount() > 50; });

    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        Push({.button = {.type = type, .button = SDL_BUTTON_LEFT, .x = 50, .y = 50}});
    }
    // Fingers report fractions of the window: 0.1 of 640 by 360 is (64, 36), inside the button.
    for (const Uint32 type : {SDL_FINGERDOWN, SDL_FINGERUP}) {
        Push({.tfinger = {.type = type, .fingerId = 77, .x = 0.1f, .y = 0.1f}});
    }
    App().Graphics.TargetFrameRate = 0;
    host.Run();
    EXPECT_EQ(clicks, 2);
    EXPECT_LT(Time().FrameCount(), 50);
}

TEST_F(Host, AMenuDrawnInSoftwareIsDrawnLessOftenThanABattle) {
    const DesktopHost host({.Width = 640, .Height = 360, .Offscreen = true});
    auto& graphics = App().Graphics;
    ASSERT_TRUE(Gl::IsSoftwareRenderer()) << "the tests draw without a graphics card";
    // A menu is held to 30 frames but keeps a lower target, so 60 gives 30 and 20 stays 20. Zero
    // sets no limit: a battle stays at 0, a menu still gets 30.
    const struct {
        bool IsMenu;
        int Target;
        int Expected;
    } cases[] = {{false, 60, 60}, {true, 60, 30}, {true, 20, 20}, {true, 0, 30}, {false, 0, 0}};
    for (const auto& [isMenu, target, expected] : cases) {
        graphics.IsMenu = isMenu;
        graphics.TargetFrameRate = target;
        EXPECT_EQ(host.FrameRate(), expected) << isMenu << " " << target;
    }
    graphics.IsMenu = false;
}

TEST_F(Host, WithoutADisplayItSaysSoInOneLine) {
    const auto start = [] {
        for (const auto* variable : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SDL_VIDEODRIVER"}) {
            unsetenv(variable);
        }
        try {
            const DesktopHost host;
        } catch (const DisplayException& error) {
            std::fputs(error.what(), stderr);
        }
        // Skips exit handlers and static destructors, which could write more. Had the window
        // opened, the output would be empty and the pattern would not match.
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Nothing else, not even a library's complaint.
    EXPECT_EXIT(start(), testing::ExitedWithCode(0), "^Cannot open a display: [^\n]*$");
}

}  // namespace
}  // namespace Korvath::Desktop
