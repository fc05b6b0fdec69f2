#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>

#include "app/startup/support/test_game.h"
#include "engine/application.h"
#include "engine/scene/stage.h"
#include "engine/ui/widgets/controls.h"
#include "support/waiting.h"

namespace Korvath::App {
namespace {

using namespace testing;

/// How long the abuse goes on: short by default, as long as `scripts/soak` asks for.
int Setting(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value ? std::atoi(value) : fallback;
}

/// A player who taps, drags, scrolls and goes back at random, and then has to find the way home.
class Abuse : public Testing::GameTest {
protected:
    Abuse() { Random.seed(Setting("KORVATH_SOAK_SEED", 7)); }

    [[nodiscard]] Engine::Vector2 AnyPoint() {
        const auto size = Engine::App().ScreenSize;
        return {std::uniform_real_distribution<float>(0, size.x)(Random),
                std::uniform_real_distribution<float>(0, size.y)(Random)};
    }

    /// Mostly buttons that take a tap, often those that lead on and seldom those that lead back, so that the player
    /// gets somewhere: into battles too.
    void DoSomething() {
        const int roll = std::uniform_int_distribution(0, 99)(Random);
        if (roll < 50) {
            const bool mayGoBack = std::uniform_int_distribution(0, 9)(Random) == 0;
            const bool goesOn = std::uniform_int_distribution(0, 9)(Random) < 6;
            std::vector<Engine::SceneObject*> buttons;
            std::vector<Engine::SceneObject*> onwards;
            for (auto* button : Engine::Scenes().FindAll<Engine::Button>()) {
                const auto& name = button->Owner().Name();
                if (button->IsInteractable() && (mayGoBack || !IsWayBack(name))) {
                    buttons.push_back(&button->Owner());
                    if (std::ranges::find(WaysOn, name) != WaysOn.end()) {
                        onwards.push_back(&button->Owner());
                    }
                }
            }
            if (goesOn && !onwards.empty()) {
                buttons = std::move(onwards);
            }
            if (!buttons.empty()) {
                const auto pick = std::uniform_int_distribution<std::size_t>(0, buttons.size() - 1)(Random);
                Player.ClickAt(Testing::UiDriver::AimAt(*buttons[pick]));
                return;
            }
        }
        if (roll < 75) {
            Player.ClickAt(AnyPoint());
        } else if (roll < 85) {
            Player.Drag(AnyPoint(), AnyPoint());
        } else if (roll < 90) {
            Player.PressKey(Engine::Key::Escape);
            Step();
        } else if (roll < 95) {
            Player.MoveTo(AnyPoint());
            Player.Post(Engine::InputEvents::WheelTurned{{0, std::uniform_real_distribution<float>(-3, 3)(Random)}});
            Step();
        } else {
            Step(std::uniform_int_distribution(1, 50)(Random));
        }
    }

    [[nodiscard]] static bool IsWayBack(std::string_view name) {
        return std::ranges::find(WaysBack, name) != WaysBack.end() || name == "GoHome";
    }

    /// Whatever is showing, the home screen can be reached: a wave ends within a minute, and every screen and popup
    /// has a way out.
    void FindTheWayHome() {
        const auto isHome = [&] {
            if (CurrentScreen() == ScreenDefinition::Home && CurrentPopup() == PopupDefinition::None) {
                return true;
            }
            for (const auto way : WaysBack) {
                if (Player.Exists(way) && Player.IsReachable(way)) {
                    Player.Click(way);
                    return false;
                }
            }
            Player.PressKey(Engine::Key::Escape);
            Step();
            return false;
        };
        if (!Testing::Eventually(isHome, [this] { Step(); })) {
            FAIL() << "Stuck on " << Whereabouts() << ".";
        }
    }

    static constexpr std::array<std::string_view, 9> WaysOn = {"Battle", "Mode",      "Next",      "Tile",    "Fight",
                                                               "Deploy", "Candidate", "StartWave", "Continue"};
    /// In the order that leads home soonest: a battle is given up rather than stayed in.
    static constexpr std::array<std::string_view, 5> WaysBack = {"GiveUp", "Continue", "Leave", "Back", "Close"};
    std::mt19937 Random;
};

TEST_F(Abuse, RandomTapsAndDragsNeverCrashOrStrandThePlayer) {
    Play();
    const int frames = Setting("KORVATH_SOAK_FRAMES", 20000);
    const auto start = Engine::Time().FrameCount();
    auto nextRescue = decltype(start){2000};
    while (Engine::Time().FrameCount() - start < frames) {
        DoSomething();
        if (Engine::Time().FrameCount() - start >= nextRescue) {
            FindTheWayHome();
            nextRescue += 20000;
        }
    }
    FindTheWayHome();
    // A search for an opponent begun just before the way home may still be on its way; closing the game cuts it,
    // which the game logs as a search that could not end.
    QuitClient();
    // Taps on what cannot be afforded are refused, and say so; nothing else may fail.
    for (const auto& error : Logged.TakeErrors()) {
        EXPECT_THAT(error, AnyOf(HasSubstr("Not enought"), HasSubstr("Insufficient"), HasSubstr("can't afford"),
                                 HasSubstr("FindGameAsync can't findGame: OperationCanceledException")))
            << error;
    }
}

}  // namespace
}  // namespace Korvath::App
