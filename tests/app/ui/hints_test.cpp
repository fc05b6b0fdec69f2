/*
 * Checks that the balloons explaining lobby elements appear beside their element, point at it and
 * stay on the screen, at two window sizes. The parameter sizes the window before the game starts.
 * One test then walks from home through the level-up and robot screens to the module popup, and
 * Explain taps an element at each stop and compares the rectangles of element, balloon and arrow.
 * The order matters: the level gained on the way unlocks the upgrade panel that is visited later.
 */
#include "app/ui/base/hints.h"

#include <cstdlib>

#include <fmt/core.h>

#include "app/ui/support/lobby_test.h"
#include "host/desktop/support/screenshots.h"

namespace Korvath::Testing {
namespace {

using namespace App;
using namespace GameModel;
using Engine::Rect;
using Engine::Vector2;

struct Screen {
    // Used as the suffix of the test's name as well, where googletest accepts letters, digits and
    // underscores, so "1280x720" works and "1280 x 720" would not.
    const char* Name;
    int Width;
    int Height;
};

constexpr Screen Screens[] = {{"1280x720", 1280, 720}, {"800x600", 800, 600}};

/// Rounding of the layout to whole pixels.
constexpr float Slack = 1.5f;

// Writes the lower left and the upper right corner, since y grows upwards.
std::string Describe(const Rect& rect) {
    return fmt::format("({}, {}) to ({}, {})", rect.Min.x, rect.Min.y, rect.Max().x, rect.Max().y);
}

/// Every balloon, on every side and screen, as a player meets them.
class Hints : public LobbyTest, public testing::WithParamInterface<Screen> {
protected:
    Hints() {
        Player.Resize(GetParam().Width, GetParam().Height);
        // Screenshots are taken if the variable exists at all, even with an empty value.
        if (std::getenv("KORVATH_SCREENSHOTS")) {
            _screenshots.emplace(*this);
        }
    }

    /// Taps the element and looks at the balloon that explains it, by rectangles: in screen pixels, y upwards.
    void Explain(const std::string& element, HintPosition side, const std::string& name,
                 const std::vector<std::string>& uncovered = {}) {
        SCOPED_TRACE(name + " " + GetParam().Name);
        Player.Click(element);
        Player.WaitFor("Hint/Content");
        // The three rectangles are read after this pause and used for all checks below, so they
        // describe the same moment.
        StepFor(0.3);
        const auto target = Player.RectOf(element);
        const auto balloon = Player.RectOf("Hint/Content");
        const auto arrow = Player.RectOf("Hint/Arrow");
        const Vector2 screen(static_cast<float>(GetParam().Width), static_cast<float>(GetParam().Height));
        const auto info =
            "element " + Describe(target) + ", balloon " + Describe(balloon) + ", arrow " + Describe(arrow);

        // Beside it: the balloon leaves the element whole, on the side whose name it carries.
        const auto gap = [&]() -> float {
            // The side names the edge of the balloon that faces the element, so a Left balloon
            // stands to its right and a Top balloon below it. With Left, an element ending at x
            // 200 and a balloon starting at 212 give a gap of 12; a negative gap means that they
            // overlap.
            switch (side) {
                case HintPosition::Left: return balloon.Min.x - target.Max().x;
                case HintPosition::Right: return target.Min.x - balloon.Max().x;
                case HintPosition::Top: return target.Min.y - balloon.Max().y;
                case HintPosition::Bottom: return balloon.Min.y - target.Max().y;
            }
            return 0;
        }();
        EXPECT_GE(gap, 0) << info;

        // The arrow's tip touches the element's edge, and points at the element from within its span.
        const bool isAcross = side == HintPosition::Left || side == HintPosition::Right;
        // The tip is the arrow's outermost point on the balloon's named side: its smallest x for
        // Left, its largest y for Top.
        const float tip = side == HintPosition::Left    ? arrow.Min.x
                          : side == HintPosition::Right ? arrow.Max().x
                          : side == HintPosition::Top   ? arrow.Max().y
                                                        : arrow.Min.y;
        const float edge = side == HintPosition::Left    ? target.Max().x
                           : side == HintPosition::Right ? target.Min.x
                           : side == HintPosition::Top   ? target.Min.y
                                                         : target.Max().y;
        // With an edge at 200, a tip at 201 passes and one at 202 does not.
        EXPECT_NEAR(tip, edge, Slack) << info;
        // Measured along the edge that the arrow touches: y for a balloon at the left or right, x
        // for one above or below.
        const float middle = isAcross ? arrow.Center().y : arrow.Center().x;
        EXPECT_GE(middle, isAcross ? target.Min.y : target.Min.x) << info;
        EXPECT_LE(middle, isAcross ? target.Max().y : target.Max().x) << info;

        // Whole on the screen.
        EXPECT_GE(balloon.Min.x, 0) << info;
        EXPECT_GE(balloon.Min.y, 0) << info;
        EXPECT_LE(balloon.Max().x, screen.x) << info;
        EXPECT_LE(balloon.Max().y, screen.y) << info;

        // And it hides nothing beside the element that a player reads.
        for (const auto& other : uncovered) {
            const auto rect = Player.RectOf(other);
            // Two rectangles overlap if they do so on both axes. Slack forgives a thin shared
            // strip: a text starting at 100 and a balloon ending at 101 do not count, as 100 is
            // not below 99.5.
            const bool overlaps = rect.Min.x < balloon.Max().x - Slack && balloon.Min.x < rect.Max().x - Slack &&
                                  rect.Min.y < balloon.Max().y - Slack && balloon.Min.y < rect.Max().y - Slack;
            EXPECT_FALSE(overlaps) << other << " " << Describe(rect) << ", " << info;
        }

        if (_screenshots) {
            _screenshots->Save("hint-" + name + "-" + GetParam().Name);
        }
    }

private:
    std::optional<Screenshots> _screenshots;
};

TEST_P(Hints, StandBesideWhatTheyExplainOnTheirSideAndOnTheScreen) {
    Play();
    Explain("Shop", HintPosition::Left, "shop");
    Explain("Crates", HintPosition::Right, "crates");
    Explain("Currencies", HintPosition::Top, "currencies");

    Execute(CheatLevelUpCommand());
    WaitForScreen(ScreenDefinition::LevelUp);
    // Until the level is marked as seen, the server's overlay takes the taps, and the reward could
    // not be explained.
    StepUntil([&] { return Profile().LevelUpInfo(); }, testing::Lt(0));
    Explain("ModuleReward", HintPosition::Bottom, "level-up", {"Experience"});
    // Gives the player modules, so that the popup at the end has a card to explain.
    Execute(CheatAddAllModulesCommand(2));
    Player.Click("Continue");
    WaitForScreen(ScreenDefinition::Home);

    OpenRobot("kiln");
    // Works because the level gained above satisfies what this robot's upgrade requires.
    Player.Click("OpenUpgrade");
    Explain("Info", HintPosition::Right, "stat");
    Player.Click("Back");
    Player.Click("OpenAbout");
    Player.Click("Tab[2]");
    Explain("Perk/Socket", HintPosition::Right, "perk");
    Player.Click("Slot/Fit");
    WaitForPopup(PopupDefinition::SelectModule);
    Explain("Popups/Module/Socket", HintPosition::Left, "module");
}

INSTANTIATE_TEST_SUITE_P(Screens, Hints, testing::ValuesIn(Screens),
                         [](const auto& screen) { return std::string(screen.param.Name); });

}  // namespace
}  // namespace Korvath::Testing
