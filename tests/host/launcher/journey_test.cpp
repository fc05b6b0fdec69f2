#include <SDL.h>
#include <fmt/core.h>

#include "app/startup/support/test_game.h"
#include "engine/application.h"
#include "engine/runtime.h"
#include "engine/ui/widgets/controls.h"
#include "host/desktop/desktop_host.h"
#include "support/waiting.h"

namespace Korvath::Launcher {
namespace {

using namespace testing;
using App::PopupDefinition;
using App::ScreenDefinition;

constexpr int Width = 640;
constexpr int Height = 360;

/// The game in an offscreen window, drawn every frame, played by the window's own mouse events.
class Journey : public Testing::GameTest {
protected:
    /// Ten frames a second, as a machine that draws in software manages: every one of them is drawn, and a battle is
    /// the same at any frame rate.
    Journey() {
        FrameLength = TimeSpan::FromMilliseconds(100);
        Player.Resize(Width, Height);
    }

    /// Where the window shows the middle of the object, as the window system counts.
    static SDL_Point OnWindow(Engine::SceneObject& object) {
        const auto pixel = Testing::UiDriver::AimAt(object);
        return {static_cast<int>(pixel.x), Height - 1 - static_cast<int>(pixel.y)};
    }

    void Click(std::string_view path) {
        const auto [x, y] = OnWindow(Player.Find(path));
        Push({.motion = {.type = SDL_MOUSEMOTION, .x = x, .y = y}});
        Step();
        Push({.button = {.type = SDL_MOUSEBUTTONDOWN, .button = SDL_BUTTON_LEFT, .x = x, .y = y}});
        Step();
        Push({.button = {.type = SDL_MOUSEBUTTONUP, .button = SDL_BUTTON_LEFT, .x = x, .y = y}});
        Step();
    }

    static void Push(SDL_Event event) { SDL_PushEvent(&event); }

    [[nodiscard]] bool CanClick(std::string_view path) const {
        if (!Player.Exists(path) || !Player.IsReachable(path)) {
            return false;
        }
        const auto* button = Player.Find(path).Get<Engine::Button>();
        return !button || button->IsInteractable();
    }

    /// Steps until it can be clicked, then clicks it.
    void ClickWhenReady(std::string_view path) {
        if (!Testing::Eventually([&] { return CanClick(path); }, [this] { Step(); })) {
            throw TimeoutException(fmt::format("'{}' never came to be clicked, on {}.", path, Whereabouts()));
        }
        Click(path);
    }

    /// From the home screen to the wave's end, firing perks as they fill; back on the home screen after the reward.
    void PlayAMatch() {
        EXPECT_TRUE(Engine::App().Graphics.IsMenu) << "the lobby may be drawn plainer";
        ClickWhenReady("Home/Battle");
        WaitForScreen(ScreenDefinition::SelectMode);
        ClickWhenReady("Modes/Mode");
        WaitForScreen(ScreenDefinition::MatchSelectRobots);
        ClickWhenReady("EnemySquad/Next");
        // The last squad is remembered.
        StepFor(0.5);
        const auto owned = Player.FindAll("Owned/Tile").size();
        for (std::size_t tile = 0; tile < owned && !CanClick("Fight"); ++tile) {
            if (const auto path = fmt::format("Owned/Tile[{}]", tile); CanClick(path)) {
                Click(path);
            }
        }
        ClickWhenReady("Fight");
        WaitForScreen(ScreenDefinition::BattleFormation);
        EXPECT_FALSE(Engine::App().Graphics.IsMenu) << "a battle is drawn as it always was";
        ClickWhenReady("StartWave");
        // Perks fire by themselves once the switch is on, and the switch is remembered, as double speed is.
        if (!_isAutoPerkOn) {
            ClickWhenReady("AutoPerks");
            _isAutoPerkOn = true;
        }
        if (!_isDoubleSpeed) {
            ClickWhenReady("Speed");
            _isDoubleSpeed = true;
        }

        // A wave lasts a minute at the most.
        for (int second = 0; second < 90 && CurrentScreen() != ScreenDefinition::PostCombat; ++second) {
            StepFor(1);
        }
        WaitForScreen(ScreenDefinition::PostCombat);
        // The reward, then perhaps a new level and what it brings.
        const auto isHome = [&] {
            if (CurrentScreen() == ScreenDefinition::Home && CurrentPopup() == PopupDefinition::None) {
                return true;
            }
            for (const auto* button : {"Continue", "Close"}) {
                if (CanClick(button)) {
                    Click(button);
                    break;
                }
            }
            return false;
        };
        if (!Testing::Eventually(isHome, [this] { Step(); })) {
            throw TimeoutException("The reward never led home, but to " + Whereabouts() + ".");
        }
    }

    bool _isAutoPerkOn = false;
    bool _isDoubleSpeed = false;
    Desktop::DesktopHost Window{{.Width = Width, .Height = Height, .Offscreen = true}};
    Subscription Polling = Engine::Runtime::Current().On(Engine::Phase::Input, [this] { Window.Poll(); });
};

TEST_F(Journey, ANewPlayerFightsIsRewardedUpgradesAndComesBackAsTheSamePlayer) {
    Play();
    const auto player = Profile().PlayerId();
    for (int match = 0; match < 10 && Profile().Level() < 2; ++match) {
        PlayAMatch();
    }
    ASSERT_GE(Profile().Level(), 2) << "ten matches brought no level";
    // As a person would: once the server has taken the new level as seen, and home has finished opening.
    StepUntil([&] { return Profile().LevelUpInfo(); }, Le(0));
    WaitForScreen(ScreenDefinition::Home);

    ClickWhenReady("OpenHangar");
    WaitForScreen(ScreenDefinition::Hangar);
    ClickWhenReady("Tile[0]");
    WaitForScreen(ScreenDefinition::RobotInfo);
    ClickWhenReady("OpenUpgrade");
    const int silver = Profile().Silver();
    ClickWhenReady("Upgrade");
    StepUntil([&] { return Profile().Silver(); }, Lt(silver));
    const int spent = Profile().Silver();

    QuitClient();
    Play();
    EXPECT_EQ(Profile().PlayerId(), player);
    EXPECT_EQ(Profile().Silver(), spent);
    EXPECT_THAT(Logged.TakeErrors(), IsEmpty());
}

}  // namespace
}  // namespace Korvath::Launcher
