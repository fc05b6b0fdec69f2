/*
 * Walks a player through consent, home, level-up, robot pages, screens and popups, once for each
 * combination of language and screen shape. Look checks whatever is showing for overflowing or
 * unfilled texts and, on request, saves a picture. Bindings that fail to resolve and logged
 * warnings are collected during the walk and fail the test too. The steps depend on each other,
 * because each click needs the screen that the previous step left open.
 */
#include <cstdlib>

#include "app/ui/support/lobby_test.h"
#include "bindings/views/binding.h"
#include "host/desktop/support/screenshots.h"

namespace Korvath::Testing {
namespace {

using namespace App;
using namespace GameModel;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

struct Display {
    const char* Name;
    const char* Language;
    int Width;
};

constexpr Display Displays[] = {
    {"en_16x9", "en", 1920}, {"en_4x3", "en", 1440}, {"ru_16x9", "ru", 1920}, {"ru_4x3", "ru", 1440}};

/// Walks the lobby in one language on one shape of screen, and looks at every view.
class LobbyViews : public LobbyTest, public testing::WithParamInterface<Display> {
protected:
    LobbyViews() {
        Language = GetParam().Language;
        // Replaces the width of 1920 that the LobbyTest constructor has already set; 1440 by 1080
        // gives the 4:3 shape.
        Player.Resize(GetParam().Width, 1080);
        // The variable only has to exist, whatever its value. Without it the optional stays empty
        // and Look makes its checks without saving anything.
        if (std::getenv("KORVATH_SCREENSHOTS")) {
            _screenshots.emplace(*this);
        }
    }

    void Look(const std::string& name) {
        SCOPED_TRACE(name);
        EXPECT_THAT(Player.OverflowingTexts(), IsEmpty());
        // One visible text with either marker fails the view, so "Level {0}" would be reported
        // under the name traced above.
        EXPECT_THAT(Player.VisibleTexts(), testing::Each(Not(testing::AnyOf(HasSubstr("##"), HasSubstr("{")))));
        if (_screenshots) {
            _screenshots->Save(name + "-" + GetParam().Name);
        }
    }

    void ClickAndLook(std::string_view path, const std::string& name) {
        Player.Click(path);
        // The view gets 0.3 seconds of engine time after the click before its texts are measured.
        StepFor(0.3);
        Look(name);
    }

    void LookAtPopup(PopupData popup) {
        // Copied out first, because the popup is moved into the service on the next line while its
        // definition is still needed to wait for it, name its picture and choose its closing
        // button.
        const auto definition = popup.Definition;
        Locate<IPopupService>().Show(std::move(popup));
        WaitForPopup(definition);
        Look("popup-" + NameOf(definition));
        Player.Click(definition == PopupDefinition::ErrorPopup ? "Popups/Ok" : "Popups/Close");
        EXPECT_EQ(CurrentPopup(), PopupDefinition::None);
    }

    // Runs after the test body while the fixture is still alive, so a warning from any step of the
    // walk counts.
    void TearDown() override { EXPECT_THAT(Logged.Texts(Engine::LogType::Warning), IsEmpty()); }

private:
    std::optional<Screenshots> _screenshots;
    // Kept as a member so that it listens for as long as the fixture lives; an unresolved path is
    // reported with the object that asked for it and the walk goes on.
    Subscription _unresolved =
        Bindings::Binding::Unresolved().Subscribe([](const Engine::SceneObject& object, std::string_view path) {
            ADD_FAILURE() << object.Path() << " lacks " << path;
        });
};

TEST_P(LobbyViews, AreCompleteAndFit) {
    Device.RequiresConsent = true;
    StartServer();
    StartClient();
    Player.WaitFor("ConsentPopup");
    StepFor(0.3);
    Look("consent");
    Player.Click("Continue");
    WaitForLobby();
    ClickAndLook("Currencies", "home-hint");
    ClickAndLook("Shop", "home");
    // Screen rectangles grow upwards from the bottom edge.
    const auto bottomMargin = [&](std::string_view button) { return Player.RectOf(button).Min.y; };
    // Battle's lower edge on the home screen is the measure for the level-up screen: if it lies at
    // 40, a Continue at 30 fails further down.
    const float homeMargin = bottomMargin("Battle");

    Execute(CheatLevelUpCommand());
    WaitForScreen(ScreenDefinition::LevelUp);
    StepUntil([&] { return Profile().LevelUpInfo(); }, testing::Lt(0));
    ClickAndLook("ModuleReward", "level-up");
    EXPECT_GE(bottomMargin("Continue"), homeMargin) << "the level-up's Continue crowds the bottom edge";
    // The modules are granted here, ahead of the step that opens a slot and fits one from the
    // SelectModule popup.
    Execute(CheatAddAllModulesCommand(2));
    Player.Click("Continue");
    WaitForScreen(ScreenDefinition::Home);

    OpenRobot("kiln");
    Look("robot");
    ClickAndLook("OpenUpgrade", "robot-upgrade");
    Player.Click("Back");
    ClickAndLook("OpenAbout", "robot-about");
    ClickAndLook("Tab[1]", "robot-params");
    Player.Click("Tab[2]");
    Player.Click("Slot/Fit");
    WaitForPopup(PopupDefinition::SelectModule);
    ClickAndLook("Popups/Module/Socket", "select-module-hint");
    Player.Click("Popups/Fit");
    WaitForPopup(PopupDefinition::None);
    ClickAndLook("Perk/Socket", "robot-abilities");
    Player.Click("Tab[0]");
    LookAtPopup({PopupDefinition::SelectModule, {{"item-id", Robot("kiln").ItemId()}, {"level", 1}}});
    OpenRobot("prism");
    Look("robot-locked");

    for (const auto screen : {ScreenDefinition::Hangar, ScreenDefinition::Shop, ScreenDefinition::AbilityDraft}) {
        Open(screen);
        Look("screen-" + NameOf(screen));
    }
    ClickAndLook("Tile", "draft-panel");

    Open(ScreenDefinition::Home);
    LookAtPopup({PopupDefinition::RobotInfo, {{"robot-blueprint-id", std::string("kiln")}}});
    LookAtPopup({PopupDefinition::RobotClassInfo});
    LookAtPopup({PopupDefinition::TechnologyInfoPopup});
    LookAtPopup({PopupDefinition::TechnologyTutor});
    // The texts are localization keys, and need-to-localize goes with them. Both popups below get
    // their own copy, so moving the popup into the service leaves this one intact.
    const PopupParameters texts{{"header", std::string("technologies/title")},
                                {"main-text", std::string("technologies/tutor")},
                                {"button-text", std::string("common/continue")},
                                {"need-to-localize", true}};
    LookAtPopup({PopupDefinition::UniversalDescriptionPopup, texts});
    LookAtPopup({PopupDefinition::ErrorPopup, texts});
}

TEST_P(LobbyViews, HaveRoomForEveryRobotAtItsBest) {
    Play();
    OpenRobot("kiln");
    Execute(CheatUnlockAllRobotsCommand());
    Execute(CheatSetMaxLevelCommand());
    Execute(CheatMaxUpgradeAllRobotsCommand());
    // Opened again after the cheats, so that the page is reached with the new levels and upgrades
    // in place.
    OpenRobot("kiln");
    ClickAndLook("OpenUpgrade", "robot-best");
    Player.Click("Back");
    Player.Click("OpenAbout");
    for (const auto* tab : {"Tab[0]", "Tab[2]"}) {
        Player.Click(tab);
        // Next is clicked as many times as there are robots in storage. Only overflow is checked
        // here, without Look, so single robots leave no pictures.
        for (std::size_t robot = 0; robot < Locate<HangarStorage>().Robots().size(); ++robot) {
            Player.Click("Next");
            EXPECT_THAT(Player.OverflowingTexts(), IsEmpty());
        }
    }
}

// The display's name becomes the test's suffix, which may hold only letters, digits and
// underscores, hence 16x9.
INSTANTIATE_TEST_SUITE_P(Lobby, LobbyViews, testing::ValuesIn(Displays),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace Korvath::Testing
