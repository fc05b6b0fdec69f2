/*
 * Drives the lobby through a simulated player and compares the home, hangar, robot, draft, shop,
 * level-up and debug screens with the profile, the catalog and the localized texts. The Lobby
 * fixture starts the game while it is being built, so a test body finds it running. A test then
 * sets the scene with cheat commands, acts by clicks or by dispatching view-model events, and
 * reads back what is shown. Commands and screen changes take some steps to finish, so their
 * outcome is awaited before it is checked. Tests that stop the server provoke errors and take them
 * out of the log.
 */
#include <fmt/core.h>

#include "app/hangar/hangar_services.h"
#include "app/hangar/hangar_view_data.h"
#include "app/meta/client_auth.h"
#include "app/meta/splash_loading_service.h"
#include "app/ui/debug/debug_views.h"
#include "app/ui/hangar/select_module_popup.h"
#include "app/ui/support/lobby_test.h"
#include "engine/ui/widgets/controls.h"
#include "engine/ui/widgets/image.h"
#include "platform/numbers.h"

namespace Korvath::Testing {
namespace {

using namespace App;
using namespace GameModel;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Formats by the same rule as the screens, with grouped digits and no decimals: in English 1500
// becomes "1,500". The separator follows the language in use, so the expected text has to be built
// while that language is active.
std::string Grouped(int number) {
    return Numbers::ToText(number, "N0");
}

class Lobby : public LobbyTest {
protected:
    // Runs before the test body, so whatever must be set before the game starts cannot be set in a
    // test of this fixture; SlowServer has its own constructor for that reason.
    Lobby() { Play(); }

    /// At player level 2, with the silver for it.
    void OpenUpgradeOf(const std::string& robot) {
        // The level comes first: at the starting level the OpenUpgrade button is not interactable,
        // and the click below would not open the panel.
        GainLevel();
        OpenRobot(robot);
        Player.Click("OpenUpgrade");
    }
    // Looks the name up by key, "robot/kiln/name" for "kiln", so the expectations follow the
    // localization and not a literal in the test.
    std::string NameOfRobot(const std::string& id) const { return Localized("robot/" + id + "/name"); }
    void PickModule(const std::string& ability) {
        WaitForPopup(PopupDefinition::SelectModule);
        const auto offers = TextsOf("Module/Name");
        // The position among the displayed names doubles as the index of the card: if the name is
        // third in the list, the click goes to "Module[2]/Fit". An ability that is not offered
        // gives an index one past the last card, so the module has to be owned and free before
        // this is called.
        const auto index = std::ranges::find(offers, Localized("ability/" + ability + "/name")) - offers.begin();
        Player.Click("Module[" + std::to_string(index) + "]/Fit");
    }
};

TEST_F(Lobby, HomeFollowsThePlayerAndExplainsItsLockedButtons) {
    Execute(CheatAddCurrencyCommand("gold", 1234));
    Execute(CheatAddExperienceCommand(25));
    // The experience that the catalog asks for level 2 is the full length of the progress bar;
    // with a span of 100, the 25 points added above would fill 0.25 of it.
    const int span =
        KvtCatalogExtensions::GetLevel(Kernel().RequireProperty<ReactiveCatalog>()->Catalog(), 2)->Experience;

    // Compared with the profile and not with 1234, because the cheat adds to whatever gold the
    // player started with.
    EXPECT_EQ(Player.Text("gold/Amount"), Grouped(Profile().Gold()));
    EXPECT_EQ(Player.Text("PlayerName"), Profile().Name());
    EXPECT_EQ(Player.Text("Experience"), "25 / " + Grouped(span) + " XP");
    EXPECT_FLOAT_EQ(Player.Get<Engine::Image>("Progress/Fill").FillAmount(), 25.0f / static_cast<float>(span));

    Player.Click("Shop");
    Player.WaitFor("Hints/HintText");
    EXPECT_EQ(Player.Text("Hints/HintText"), Localized("lobby/text/shopunlock"));
    // Beside the button, not over it.
    EXPECT_GE(Player.RectOf("Hint/Content").Min.x, Player.RectOf("Shop").Min.x + Player.RectOf("Shop").Size.x);
    // A tap away from the button dismisses the hint, which must be gone before the next element is
    // explained.
    Player.ClickAt({960, 900});
    EXPECT_FALSE(Player.Exists("Hint"));

    Player.Click("Currencies");
    Player.WaitFor("Hint");
    const auto bar = Player.RectOf("Currencies");
    const auto arrow = Player.RectOf("Hint/Arrow").Center();
    // The arrow has to lie within the width of the currency bar but under its lower edge; y grows
    // upwards, so below means a smaller y.
    EXPECT_GT(arrow.x, bar.Min.x);
    EXPECT_LT(arrow.x, bar.Min.x + bar.Size.x);
    EXPECT_LT(arrow.y, bar.Min.y);
    // Below the bar, not over it.
    const auto balloon = Player.RectOf("Hint/Content");
    EXPECT_GE(bar.Min.y, balloon.Min.y + balloon.Size.y);
}

TEST_F(Lobby, TheCratesExplainThemselvesAndNotAsTheShop) {
    // Naming the type of the first pair is enough for the second to be written as a bare brace
    // list. The shop comes after the crates so that a text left over from the first hint would be
    // noticed.
    for (const auto& [button, text] :
         {std::pair{"Crates", "lobby/text/cratesunlock"}, {"Shop", "lobby/text/shopunlock"}}) {
        Player.Click(button);
        Player.WaitFor("Hints/HintText");
        EXPECT_EQ(Player.Text("Hints/HintText"), Localized(text)) << button;
        Player.ClickAt({960, 900});
    }
}

TEST_F(Lobby, UpgradeLooksLockedWhileThePlayerLevelHoldsItBack) {
    OpenRobot("kiln");
    EXPECT_FALSE(Player.Get<Engine::Button>("OpenUpgrade").IsInteractable());
    EXPECT_FALSE(Player.Exists("OpenUpgrade/Price")) << "no price for what cannot be bought";
    EXPECT_THAT(Player.VisibleTexts(), Contains("Requires player level 2"));
    // A running upgrade could disable the button as well; this check makes sure that the level
    // requirement is what holds it back.
    EXPECT_FALSE(GetBoolean(Player.Get<Bindings::ViewModel>("RobotInfo"), "upgrade/busy")->Value())
        << "no upgrade is running";

    Open(ScreenDefinition::Home);
    GainLevel();
    OpenRobot("kiln");
    EXPECT_TRUE(Player.Get<Engine::Button>("OpenUpgrade").IsInteractable());
    EXPECT_THAT(Player.VisibleTexts(), Not(Contains(HasSubstr("Requires player level"))));
    EXPECT_EQ(Player.Text("OpenUpgrade/Price/Amount"),
              Grouped(Locate<UpgradeService>().GetUpgradePrice("kiln")->Amount))
        << "the price shows before the button is pressed";
}

TEST_F(Lobby, HangarListsOwnedRobotsFirstAndResortsWhenReopened) {
    Player.Click("OpenHangar");
    WaitForScreen(ScreenDefinition::Hangar);
    // Four of the twelve robots are owned, so eight tiles carry a lock, and the tile at index 3 is
    // the last one without it.
    EXPECT_EQ(Player.Text("Count"), "ROBOTS 4 / 12");
    EXPECT_EQ(Player.FindAll("Tile/Lock").size(), 8u);
    EXPECT_FALSE(Player.Exists("Tile[3]/Lock"));

    // Index 3 in the service's list is taken to be the robot on Tile[3], the last owned one. Two
    // upgrades bring it from level 1 to 3.
    const auto weakest = Locate<HangarViewDataService>().GetRobotsForHangar(false)[3].RobotDefinition.id;
    Execute(CheatUpgradeRobotNextLevelCommand(weakest));
    Execute(CheatUpgradeRobotNextLevelCommand(weakest));
    // The tile shows the new level but keeps its place while the screen stays open. The new order
    // appears after the way through the robot's screen and back, where the same robot is first and
    // still selected.
    EXPECT_EQ(Player.Text("Tile[3]/Level"), "LV 3");

    Player.Click("Tile[3]");
    WaitForScreen(ScreenDefinition::RobotInfo);
    Player.Click("Back");
    WaitForScreen(ScreenDefinition::Hangar);
    EXPECT_EQ(TextsOf("Tile/Name")[0], NameOfRobot(weakest));
    EXPECT_TRUE(Player.Exists("Tile[0]/Selected"));
}

TEST_F(Lobby, HangarListsTheRobotsNotOwnedByIdEachWithTheLevelThatUnlocksIt) {
    GainLevel();
    Open(ScreenDefinition::Hangar);

    const auto cards = GetCollection(Player.Get<Bindings::ViewModel>("Hangar"), "robots");
    using Card = std::pair<std::string, int>;
    // Collected in the order of the cards, since ElementsAre below compares order too. The
    // expected ids are alphabetical while their levels run 4, 3, 6, 9, so sorting by unlock level
    // would fail.
    std::vector<Card> locked;
    for (int i = 0; i < cards->Length(); ++i) {
        const auto card = cards->GetItem(i);
        if (GetBoolean(*card, "item/is-locked")->Value()) {
            locked.push_back({GetString(*card, "item/robot-id")->Value().value_or(""),
                              GetInteger(*card, "item/unlock-level")->Value()});
        } else {
            // Holds as long as no locked card has been met, which proves that the owned robots
            // form one block at the front.
            EXPECT_TRUE(locked.empty()) << "an owned robot after a locked one, at card " << i;
        }
    }
    // The robot that level 2 brought is owned now.
    EXPECT_THAT(locked, ElementsAre(Card{"bramble", 4}, Card{"cinder", 3}, Card{"ember", 6}, Card{"glacis", 9},
                                    Card{"lumen", 13}, Card{"nettle", 7}, Card{"prism", 11}));
}

TEST_F(Lobby, SteppingThroughRobotsWrapsAndKeepsThePanel) {
    const auto robots = Locate<HangarViewDataService>().GetRobotsForHangar(false);
    OpenRobot(robots.front().RobotDefinition.id);
    Player.Click("OpenParams");

    Player.Click("Previous");
    // ElementsAre with a single name also demands that one RobotName is shown, so a view of the
    // previous robot left behind would fail here.
    EXPECT_THAT(TextsOf("RobotName"), ElementsAre(NameOfRobot(robots.back().RobotDefinition.id)));
    // The parameters panel was opened before the step, and its thirteen rows must still be there
    // for the new robot.
    EXPECT_EQ(Player.FindAll("Params/Stat").size(), 13u);
    Player.Click("Next");
    EXPECT_THAT(TextsOf("RobotName"), ElementsAre(NameOfRobot(robots.front().RobotDefinition.id)));

    // From an index out of range, a step that leads below zero goes to the last robot, any other to the first.
    const int count = static_cast<int>(robots.size());
    // With 4 robots, for example, index 7 and Next lead to 8, and 5 and Previous lead to 4: both
    // are past the end, so the first robot is chosen. From -4 Previous leads to -5, and from -3
    // Next leads to -2: both are below zero, so the last robot, 3, is chosen.
    for (const auto& [index, button, expected] : {std::tuple{count + 3, "Next", 0},
                                                  {count + 1, "Previous", 0},
                                                  {-4, "Previous", count - 1},
                                                  {-3, "Next", count - 1}}) {
        // The index is planted in the shared service and not reached by clicks, which could not
        // lead out of range.
        Locate<HangarViewDataService>().SelectedRobotIndex = index;
        Player.Click(button);
        EXPECT_EQ(Locate<HangarViewDataService>().SelectedRobotIndex, expected) << index << " " << button;
        EXPECT_THAT(TextsOf("RobotName"), ElementsAre(NameOfRobot(robots[expected].RobotDefinition.id)));
    }
}

TEST_F(Lobby, BackWalksPanelsAndThenScreensAndADoubleClickLeavesOne) {
    OpenRobot("kiln");
    Player.Click("OpenAbout");
    // Dispatched on the view model because the button itself is not interactable at the starting
    // level. It puts the upgrade panel on top of the details, which gives Back two panels to close
    // before the overview.
    GetEvent(Player.Get<Bindings::ViewModel>("RobotInfo"), "on-upgrade-click")->Dispatch();

    for (const auto* panel : {"UpgradePanel", "Details"}) {
        EXPECT_TRUE(Player.Exists(panel));
        Player.Click("Back");
    }
    EXPECT_TRUE(Player.Exists("Overview"));

    // The point is taken once, before the first tap. The second tap lands there 0.12 seconds
    // later, while the screen is being left, and must not count as a Back on the hangar; otherwise
    // Home would be current.
    const auto back = Player.RectOf("Back").Center();
    Player.ClickAt(back);
    StepFor(0.12);
    Player.ClickAt(back);
    StepFor(0.5);
    EXPECT_EQ(CurrentScreen(), ScreenDefinition::Hangar);

    Player.Click("Back");
    WaitForScreen(ScreenDefinition::Home);
}

TEST_F(Lobby, UpgradeChangesSilverLevelAndStatsAtOnce) {
    OpenUpgradeOf("kiln");
    // Worked out before the click, while both the balance and the price still belong to level 1:
    // 5000 silver and a price of 1200 would leave 3800.
    const int silverAfter = Profile().Silver() - Locate<UpgradeService>().GetUpgradePrice("kiln")->Amount;

    Player.Click("Upgrade");
    StepUntil([&] { return Robot("kiln").Level(); }, testing::Eq(2));

    EXPECT_EQ(Player.Text("Silver/Amount"), Grouped(silverAfter));
    EXPECT_EQ(Player.Text("Stage/Level"), "2");
    EXPECT_EQ(Player.Text("UpgradePanel/Stat[1]/Value"),
              Numbers::ToText(Robot("kiln").Definition().GetDurability(2), "N0"));
    // The robot has caught up with the player at level 2, so the button gives way to a notice
    // naming the level that the next upgrade needs.
    EXPECT_FALSE(Player.Exists("Upgrade"));
    EXPECT_EQ(Player.Text("Notice/Text"), "Requires player level 3");
}

TEST_F(Lobby, UnaffordableUpgradeShowsItsErrorWithoutAskingTheServer) {
    OpenUpgradeOf("kiln");
    // Raises the player two levels further, so that the level requirement cannot be the reason for
    // the refusal and the missing silver is.
    for (int level = 0; level < 2; ++level) {
        Execute(CheatLevelUpCommand());
    }
    // Adding the negated balance leaves exactly zero, whatever the player had. It has to run
    // before the server is stopped, as the command needs an answer.
    Execute(CheatAddCurrencyCommand("silver", -Profile().Silver()));
    StopServer();

    Player.Click("Upgrade");
    WaitForPopup(PopupDefinition::ErrorPopup);

    // With the server stopped no refusal can come from it, so this message shows that the client
    // checked the price by itself.
    EXPECT_THAT(Player.Text("Popups/Message"), HasSubstr("can't afford"));
    EXPECT_THAT(Logged.TakeErrors(), Contains(HasSubstr("[UpgradeService]")));
    Player.Click("Ok");
    // A refused upgrade must not leave the button in its busy state.
    EXPECT_TRUE(Player.Get<Engine::Button>("Upgrade").IsInteractable());
}

TEST_F(Lobby, UpgradeOutlivesItsScreen) {
    OpenUpgradeOf("kiln");

    GetEvent(Player.Get<Bindings::ViewModel>("RobotInfo"), "upgrade/on-click")->Dispatch();
    // The command is under way, and the button stays locked until it is answered; the test leaves
    // the screen in exactly this state.
    EXPECT_FALSE(Player.Get<Engine::Button>("Upgrade").IsInteractable());
    Open(ScreenDefinition::Home);

    StepUntil([&] { return Robot("kiln").Level(); }, testing::Eq(2));
    // The home screen was opened before the upgrade finished, so its silver has to follow the
    // profile and not the value it opened with.
    EXPECT_EQ(Player.Text("silver/Amount"), Grouped(Profile().Silver()));
}

TEST_F(Lobby, FailedCommandShowsItsErrorAfterItsPopupHasClosed) {
    Execute(CheatAddModuleCommand("module_plating"));
    OpenRobot("kiln");
    Player.Click("Loadout");
    Player.Click("Slot/Fit");
    WaitForPopup(PopupDefinition::SelectModule);
    StopServer();

    // The pick and the close are dispatched without a step between them, so the popup goes away
    // while its command is still unanswered. The error then needs a popup of its own.
    const auto& popup = Player.Get<Bindings::ViewModel>("SelectModulePopup");
    GetEvent(*GetCollection(popup, "modules")->GetItem(0), "module/on-click")->Dispatch();
    GetEvent(popup, "on-close")->Dispatch();

    WaitForPopup(PopupDefinition::ErrorPopup);
    EXPECT_EQ(Player.Text("Popups/Title"), "ERROR");
    Logged.TakeErrors();
}

TEST_F(Lobby, DoubleTapFitsAModuleWithoutAnError) {
    Execute(CheatAddModuleCommand("module_plating"));
    SelectModulePopup::Open(Kernel(), Robot("kiln"), 0);
    WaitForPopup(PopupDefinition::SelectModule);
    // Held in a variable so that both dispatches reach the same offer, even if the first one
    // changes the collection.
    const auto offer = GetCollection(Player.Get<Bindings::ViewModel>("SelectModulePopup"), "modules")->GetItem(0);

    GetEvent(*offer, "module/on-click")->Dispatch();
    GetEvent(*offer, "module/on-click")->Dispatch();
    // Commands are answered in order.
    Execute(CheatAddCurrencyCommand("gold", 1));
    StepUntil([&] { return Robot("kiln").ModuleAbilities().at(0); }, testing::Eq("plating"));
    // A few more steps give an error popup from the second tap time to appear before the check
    // that no popup is open.
    Step(3);

    EXPECT_EQ(CurrentPopup(), PopupDefinition::None);
}

TEST_F(Lobby, FittedModuleLeavesTheOfferUntilItIsTakenOut) {
    // One plating and two nanites: the pair shows as "×2", while the single plating is used up
    // once it is fitted.
    Execute(CheatAddModuleCommand("module_plating"));
    Execute(CheatAddModuleCommand("module_nanites"));
    Execute(CheatAddModuleCommand("module_nanites"));
    const auto plating = Localized("ability/plating/name");
    const auto openOffer = [&](const std::string& robot) {
        OpenRobot(robot);
        Player.Click("Loadout");
        Player.Click("Slot/Fit");
        WaitForPopup(PopupDefinition::SelectModule);
    };

    openOffer("kiln");
    EXPECT_THAT(TextsOf("Module/Amount"), Contains("×2"));
    PickModule("plating");
    WaitForPopup(PopupDefinition::None);
    EXPECT_THAT(TextsOf("Slot/Name"), ElementsAre(plating));

    openOffer("thorn");
    EXPECT_THAT(TextsOf("Module/Name"), Not(Contains(plating)));
    Player.Click("Close");

    OpenRobot("kiln");
    Player.Click("Loadout");
    Player.Click("Slot/Clear");
    // The slot offers Fit again once the removal has gone through; opening the other robot's offer
    // earlier could still miss the returned module.
    Player.WaitFor("Slot/Fit");
    openOffer("thorn");
    EXPECT_THAT(TextsOf("Module/Name"), Contains(plating));
}

class SlowServer : public LobbyTest {
protected:
    // The flag is set before Play because it decides how the server is run when the game starts.
    SlowServer() {
        IsServerAProgram = true;
        Play();
    }
};

TEST_F(SlowServer, ALevelUpLeftBeforeTheServerHasAnsweredThatItWasSeenIsNotShownAgain) {
    // The level is gained away from home, where its screen does not open, and the loading overlay's wait for that
    // command is let run out: at its end it would find the mark below running and cover the screen before the mark's
    // own wait is over.
    Open(ScreenDefinition::Hangar);
    Execute(CheatLevelUpCommand());
    // Converts milliseconds to seconds; the divisor is floating-point so that a delay of 1500
    // gives 1.5 and not 1.
    StepFor(SplashLoadingService::Delay / 1000.0);
    // The screen asks the server to mark the level as seen as it opens; the answer waits.
    FreezeServer(true);
    Player.Click("Back");
    WaitForScreen(ScreenDefinition::LevelUp);
    StepUntil([&] { return Player.IsReachable("Continue"); });
    Player.Click("Continue");
    WaitForScreen(ScreenDefinition::Home);
    StepFor(1);
    // The answer is still held back here, so the profile does not yet count the level as seen, and
    // the home screen must nevertheless not open the level-up screen again.
    EXPECT_EQ(CurrentScreen(), ScreenDefinition::Home);

    FreezeServer(false);
    // A negative LevelUpInfo means that the level has been marked as seen.
    StepUntil([&] { return Profile().LevelUpInfo() < 0; });
    StepFor(1);
    EXPECT_EQ(CurrentScreen(), ScreenDefinition::Home);
    // The log tells about the whole run: a second opening that was closed again between the screen
    // checks would add a second line.
    EXPECT_EQ(std::ranges::count_if(
                  Logged.Texts(),
                  [](const std::string& line) { return line.find("Level up data has been found") != line.npos; }),
              1);
}

TEST_F(Lobby, LevelUpShowsItsRewardsOnce) {
    Execute(CheatLevelUpCommand());
    // Copied out of the profile before the screen opens, so the expectations do not depend on what
    // the profile holds after the level is marked as seen.
    const auto reward = *Profile().LevelUpReward();
    WaitForScreen(ScreenDefinition::LevelUp);
    // The screen marks the level as seen, and the server's overlay takes the taps until that is answered.
    StepUntil([&] { return Profile().LevelUpInfo() < 0 && Player.IsReachable("RobotReward"); },
              [&] {
                  // Written as a function so that it reads the state when it is called, and tells
                  // which of the two conditions was not met.
                  return fmt::format(
                      "the level seen and its robot reward reachable, but the level was {} and the "
                      "reward {}reachable",
                      Profile().LevelUpInfo() < 0 ? "seen" : "not seen yet",
                      Player.IsReachable("RobotReward") ? "" : "not ");
              });

    EXPECT_EQ(Player.FindAll("ModuleReward").size(), reward.Modules()->size());
    EXPECT_THAT(TextsOf("CurrencyReward/Value"), ElementsAre("+" + Grouped(reward.Silver())));
    EXPECT_LT(Player.RectOf("RobotReward").Min.x, Player.RectOf("ModuleReward").Min.x);
    // Screen rectangles grow upwards.
    EXPECT_LT(Player.RectOf("RewardsHeading").Min.y - Player.RectOf("RobotReward").Max().y, 40)
        << "an empty band between the heading and its rewards";
    Player.Click("RobotReward");
    WaitForPopup(PopupDefinition::RobotInfo);
    EXPECT_THAT(TextsOf("Popups/RobotName"), ElementsAre(NameOfRobot(reward.Robots()->front())));
    Player.Click("Close");
    WaitForPopup(PopupDefinition::None);

    StepUntil([&] { return Player.IsReachable("Continue"); });
    Player.Click("Continue");
    // Leaves a second for the level-up screen to come back, which it must not do after the level
    // was seen.
    StepFor(1);
    EXPECT_EQ(CurrentScreen(), ScreenDefinition::Home);
}

TEST_F(Lobby, LevelUpWithoutARewardKeepsNoRoomForOne) {
    // Opened directly, with no level gained, so there is no reward to list. The heading and the
    // row must then be absent, and the gap checked below must have closed up.
    Open(ScreenDefinition::LevelUp);

    EXPECT_EQ(GetCollection(Player.Get<Bindings::ViewModel>("LevelUp"), "rewards")->Length(), 0);
    EXPECT_FALSE(Player.Exists("RewardsHeading"));
    EXPECT_FALSE(Player.Exists("Rewards"));
    EXPECT_LT(Player.RectOf("Experience").Min.y - Player.RectOf("Continue").Max().y, 60)
        << "room kept between the experience and the button";
}

TEST_F(Lobby, DraftHangarOpensFreeSlotsOnlyShowsARefusedUpgradeAndHasNoPriceAtTheTop) {
    Open(ScreenDefinition::AbilityDraft);
    Player.Click("Tile");
    StepFor(0.3);
    // Neither the perk slot nor the locked one may open the module choice; Slot[1] below shows
    // that a free slot does.
    for (const auto* perkOrLocked : {"Slot[0]", "Slot[3]"}) {
        Player.Click(perkOrLocked);
        Step(3);
        EXPECT_EQ(CurrentPopup(), PopupDefinition::None);
    }
    Player.Click("Slot[1]");
    WaitForPopup(PopupDefinition::SelectModule);
    Player.Click("Popups/Close");

    Player.Click("Upgrade");
    WaitForPopup(PopupDefinition::ErrorPopup);
    EXPECT_THAT(Player.Text("Popups/Message"), HasSubstr("isn't available"));
    EXPECT_THAT(Logged.TakeErrors(), Contains(HasSubstr("[UpgradeService]")));
    Player.Click("Popups/Ok");

    // The refused upgrade above was held back by the player level, so the same click succeeds
    // after one level more.
    Execute(CheatLevelUpCommand());
    Player.Click("Upgrade");
    StepUntil([&] { return Player.Text("Heading/Level"); }, testing::Eq("2"));
    EXPECT_EQ(Player.Text("Tile/Level"), "LV 2");

    // The player level goes up first because it limits how far a robot can be upgraded.
    Execute(CheatSetMaxLevelCommand());
    Execute(CheatMaxUpgradeAllRobotsCommand());
    EXPECT_EQ(GetString(Player.Get<Bindings::ViewModel>("RobotPanel"), "robot/upgrade/price-currency")->Value(), "");
}

TEST_F(Lobby, ShopSwitchesTheLanguageOfWhatIsShown) {
    Open(ScreenDefinition::Shop);

    Player.Click("Russian");
    // The language changes some steps after the click, so the title is awaited before anything
    // else is read.
    StepUntil([&] { return Player.Text("Title"); }, testing::Eq("МАГАЗИН"));
    Player.Click("English");
    StepUntil([&] { return Player.Text("Title"); }, testing::Eq("SHOP"));
}

TEST_F(Lobby, NumbersAreWrittenAsThePlayersLanguageWritesThem) {
    Open(ScreenDefinition::Shop);
    Player.Click("Russian");
    StepUntil([&] { return Player.Text("Title"); }, testing::Eq("МАГАЗИН"));
    OpenRobot("kiln");
    // In Russian "2,200" reads as two and a fifth.
    EXPECT_THAT(Player.VisibleTexts(), Contains("2\u00a0200"));
    EXPECT_THAT(Player.VisibleTexts(), Not(Contains("2,200")));

    // Switches back to show that the grouping follows the language each way and is not fixed by
    // the first switch.
    Open(ScreenDefinition::Shop);
    Player.Click("English");
    StepUntil([&] { return Player.Text("Title"); }, testing::Eq("SHOP"));
    OpenRobot("kiln");
    EXPECT_THAT(Player.VisibleTexts(), Contains("2,200"));
}

TEST_F(Lobby, DebugViewsShowThePlayerAndTheLink) {
    const auto links = Engine::Assets().Load<MetaLinkMap>("app/server_links");
    // The presenter fills the view model of the view shown here, so the texts can be read through
    // the player as on a real screen.
    DebugInfoPresenter presenter(Kernel(), *Player.Show("ui/debug_info").Get<Bindings::ViewModel>(), *links);
    Execute(CheatAddCurrencyCommand("iridium", 7));
    EXPECT_EQ(Player.Text("DebugInfo/iridium/Value"), std::to_string(Profile().Iridium()));
    EXPECT_EQ(Player.Text("server-data/Value"), "local");

    ClientAuth::SetMetaLinkIndex(3);
    // Changing the index does not update the view by itself; the refresh looks the link up again,
    // and index 3 yields "no data".
    presenter.RefreshMetaInfo(*links);
    EXPECT_EQ(Player.Text("server-data/Value"), "no data");

    Locate<IPopupService>().Show(PopupDefinition::None);
    Player.WaitFor("TestPopup");
    StepFor(0.3);
    Player.Click("TestPopup/Close");
    // The test popup reports its opening and closing as log errors, and ElementsAre demands
    // exactly these two, in this order.
    EXPECT_THAT(Logged.TakeErrors(), ElementsAre("[TestPopup] Show", "[TestPopup] Hide"));
}

}  // namespace
}  // namespace Korvath::Testing
