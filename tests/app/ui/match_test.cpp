/*
 * Follows a player from the choice of a mode through the search for a game and the squad to the
 * result, including searches and fights that cannot reach the server. The fixture does not start
 * the game itself: a test calls Play after setting the language or the kind of server, and tests
 * that cover several languages or shapes quit the client and play again. OpenModes and OpenSquad
 * go through the screens by clicks, whereas OpenGauntlet and ShowResult put their data into the
 * services and then open the screen. Squad reads the chosen robots from the battle parameters, so
 * clicks are checked against the state behind the screen.
 */
#include <fmt/core.h>

#include "app/hangar/hangar_storage.h"
#include "app/match/battle_parameters.h"
#include "app/match/matchmaking_service.h"
#include "app/match/meta_battle_service.h"
#include "app/meta/game_results_service.h"
#include "app/meta/splash_loading_service.h"
#include "app/startup/support/test_game.h"
#include "bindings/views/view_models.h"
#include "engine/ui/widgets/controls.h"
#include "game_model/commands/developer_commands.h"
#include "host/desktop/support/screenshots.h"

namespace Korvath::App {
namespace {

using namespace testing;
using enum ScreenDefinition;

class MatchTest : public Testing::GameTest {
protected:
    // Expects the home screen to be open, as it starts from the button there.
    void OpenModes() {
        Player.Click("Home/Battle");
        WaitForScreen(SelectMode);
    }

    // Has to be called on the modes screen. The click searches for a game of the first mode and
    // the found game opens on the enemy's squad, so one step further leads to the player's own.
    void OpenSquad() {
        Player.Click("Modes/Mode");
        WaitForScreen(MatchSelectRobots);
        Player.Click("EnemySquad/Next");
        Step();
    }

    /// From wherever it is, through the level-up screen, to a new game's squad.
    void GainALevelAndOpenTheSquad() {
        Show(Home);
        Execute(GameModel::CheatLevelUpCommand());
        WaitForScreen(LevelUp);
        // The level-up screen tells the server that the level was seen; Continue is clicked after
        // that has reached the profile.
        StepUntil([&] { return Profile().LevelUpInfo(); }, Lt(0));
        Player.Click("Continue");
        WaitForScreen(Home);
        OpenModes();
        OpenSquad();
    }

    void OpenGauntlet() {
        const auto game = Await(Locate<MatchmakingService>().FindGameAsync(GameModel::GameMode::Gauntlet));
        // The screen works on the current battle definition, so the game found has to be stored
        // before the screen is shown.
        Locate<BattleDefinitionService>().UpdateBattleDefinition(*game);
        Show(SelectRobot);
    }

    void Show(ScreenDefinition screen) {
        // The result of ShowScreen is dropped, and the wait below steps the game until the screen
        // is there.
        Forget(Locate<IScreenService>().ShowScreen(screen));
        WaitForScreen(screen);
    }

    void ShowResult(GameModel::GameResultSummary summary) {
        // Stored before the screen opens, because the screen takes the summary as it opens and
        // leaves none behind.
        Locate<GameResultsService>().Summary = std::move(summary);
        Show(PostCombat);
    }

    void PickEveryRobot() {
        for (auto* tile : Player.FindAll("Owned/Tile")) {
            Player.Click(*tile);
        }
    }

    // One id per slot, in slot order, with an empty id for a free slot. The copy is independent of
    // the service, so a squad saved earlier can be compared with a later one.
    [[nodiscard]] std::vector<std::string> Squad() const {
        std::vector<std::string> ids;
        for (const auto& slot : Locate<BattleParametersService>().BattleDefinition().playerRobots) {
            ids.push_back(slot.id);
        }
        return ids;
    }

    [[nodiscard]] std::vector<std::string> Texts(std::string_view path) const {
        std::vector<std::string> texts;
        // Visits the matches by index, "Reward[0]", "Reward[1]" and so on, and gives an empty list
        // if nothing matches the path.
        for (int index = 0; index < std::ssize(Player.FindAll(path)); ++index) {
            texts.push_back(Player.Text(fmt::format("{}[{}]", path, index)));
        }
        return texts;
    }
};

TEST_F(MatchTest, TheBattleButtonWaitsForAReadySquadWhichIsRemembered) {
    Play();
    OpenModes();
    OpenSquad();
    Player.Click("Fight");
    EXPECT_FALSE(Player.Get<Engine::Button>("Fight").IsInteractable());

    PickEveryRobot();
    const auto squad = Squad();
    // The first tile's robot is already in the squad, so the click must change nothing.
    Player.Click("Owned/Tile");
    EXPECT_EQ(Squad(), squad) << "a robot that is in the squad cannot be picked again";
    EXPECT_TRUE(Player.Get<Engine::Button>("Fight").IsInteractable());

    // A click on a filled slot takes its robot out, and one missing robot is enough to lock the
    // button again.
    Player.Click("Squad/Slot[1]");
    EXPECT_EQ(Squad()[1], "");
    EXPECT_FALSE(Player.Get<Engine::Button>("Fight").IsInteractable());
    // The second tile's robot returns to the slot that was freed, so the squad equals the saved
    // one in order as well.
    Player.Click("Owned/Tile[1]");
    EXPECT_EQ(Squad(), squad);

    Player.Click("ShowEnemy");
    Player.Click("EnemySquad/Next");
    EXPECT_THAT(FunnelSteps("matchmaking_funnel"),
                ElementsAre("01_to_battle", "02_go_to_matchmaking", "03_matchmaking_start", "04_game_found"));
    // The enemy view and the squad have both been visited twice by now, yet each step is recorded
    // once.
    EXPECT_THAT(FunnelSteps("player_battle_funnel"), ElementsAre("01_go_to_enemy_view", "02_go_to_choose-squad"));

    // Awaited before leaving, so that the formation is stored when the next game reads it.
    // OpenSquad then finds a new game, whose squad must start with the same robots.
    Await(Locate<MetaBattleService>().UpdateBattleFormation());
    Player.Click("Back");
    WaitForScreen(SelectMode);
    OpenSquad();
    EXPECT_EQ(Squad(), squad);
}

TEST_F(MatchTest, HoldingAGauntletTileForASecondOpensItsRobotAndAShorterHoldDoesNot) {
    Play();
    OpenGauntlet();
    // Half a second stays below the one-second limit and 1.2 seconds goes beyond it, so the two
    // holds enclose the limit.
    Player.Hold("Owned/Tile", 0.5);
    Step();
    EXPECT_EQ(CurrentPopup(), PopupDefinition::None);

    Player.Hold("Owned/Tile", 1.2);
    WaitForPopup(PopupDefinition::RobotInfo);
}

TEST_F(MatchTest, ACancelledSearchFreesTheButtonAndOneThatIsLeftOpensNothing) {
    Play();
    OpenModes();
    // Without a server the search stays open, which gives the test time to cancel it.
    StopServer();
    Player.Click("Modes/Mode");
    EXPECT_THAT(Player.VisibleTexts(), Contains("SEARCHING…"));
    Locate<MatchmakingService>().Cancel();
    StepUntil([&] { return Player.Get<Engine::Button>("Modes/Mode").IsInteractable(); });
    EXPECT_THAT(Logged.Texts(), Contains(HasSubstr("Can't find game for mode Skirmish")));
    // The step is recorded after a cancelled search as well, so its presence does not prove that a
    // game was found.
    EXPECT_THAT(FunnelSteps("matchmaking_funnel"), Contains("04_game_found"));
    // The first search's overlay timer may still be running, and would cover the screen early in the second.
    StepFor(SplashLoadingService::Delay / 1000.0);

    Player.Click("Modes/Mode");
    Player.Click("Back");
    // The server returns after the player has left, so an answer that arrives now must not open
    // the squad screen over home.
    StartServer();
    // Leaving the screen ends its search.
    StepUntil([&] { return Logged.Texts(); }, Contains(HasSubstr("FINISH gameMode=, gameId=")));
    StepFor(1);
    EXPECT_EQ(CurrentScreen(), Home);
    Logged.TakeErrors();
}

TEST_F(MatchTest, ASearchThatCannotReachTheServerSaysSoLogsItOnceAndEndsWhenThePlayerLeaves) {
    IsServerAProgram = true;
    Play();
    Player.Resize(1280, 720);
    Testing::Screenshots screenshots(*this);
    OpenModes();
    StopServer();
    Player.Click("Modes/Mode");
    StepUntil([&] { return Player.IsVisible("SelectMode/ServerStatus"); });
    // Long enough for the search to go on trying; the log must still hold a single line about the
    // lost link.
    StepFor(10);
    screenshots.Save("search-unreachable");
    EXPECT_FALSE(Player.IsVisible("LoadingOverlay")) << "the overlay would keep the player from leaving";
    EXPECT_FALSE(Player.IsVisible("ResultWaiting"));
    EXPECT_THAT(Player.VisibleTexts(), Contains("SEARCHING…"));
    // Counts the lines that contain both parts, and reads the log anew at each call, so it can be
    // compared before and after the server returns.
    const auto lostLinkLines = [&] {
        return std::ranges::count_if(Logged.Texts(), [](const std::string& line) {
            return line.find("can't findGame") != line.npos && line.find("cannot be reached") != line.npos;
        });
    };
    EXPECT_EQ(lostLinkLines(), 1);

    Player.Click("Back");
    WaitForScreen(Home);
    StepUntil([&] { return Logged.Texts(); }, Contains(HasSubstr("FINISH gameMode=, gameId=")));
    EXPECT_TRUE(Player.IsVisible("Home/ServerStatus"));
    // No result has been saved yet, so the card speaks of the server alone. It mentions a waiting
    // result after the save below.
    EXPECT_FALSE(Player.IsVisible("ResultWaiting"));
    screenshots.Save("home-unreachable-" + Language);
    // Saved while the server is away, so the result is kept in the cache until it can be sent.
    Await(Locate<GameResultsService>().SaveGameResults(1, 1, "fought-offline", 1, true, {{}}, "normal", true));
    EXPECT_TRUE(Player.IsVisible("Home/ServerStatus/ResultWaiting"));
    EXPECT_THAT(Player.OverflowingTexts(), IsEmpty());
    screenshots.Save("home-result-waiting-" + Language);

    StartServer();
    StepUntil([&] { return !Player.IsVisible("Home/ServerStatus"); });
    // The cache empties once the link is back, which shows that the waiting result was dealt with
    // without any action by the player.
    StepUntil([] { return !GameResultsService::HasCachedGame(); });
    OpenModes();
    Player.Click("Modes/Mode");
    WaitForScreen(MatchSelectRobots);
    EXPECT_EQ(lostLinkLines(), 1);
    Logged.TakeErrors();
}

TEST_F(MatchTest, ATapDuringASearchIsIgnored) {
    Play();
    OpenModes();
    StopServer();
    Player.Click("Modes/Mode");
    const auto& screen = Player.Get<Bindings::ViewModel>("SelectMode");
    // Dispatched on the view model because the button is locked during a search. This reaches the
    // handler behind it, which has to ignore the tap by itself.
    GetEvent(*GetCollection(screen, "modes")->GetItem(0), "mode/on-click")->Dispatch();
    Step(3);

    EXPECT_TRUE(GetBoolean(screen, "busy")->Value());
    EXPECT_FALSE(Player.Get<Engine::Button>("Modes/Mode").IsInteractable());
    // A second search would add its steps again; the exact list shows that none was started.
    EXPECT_THAT(FunnelSteps("matchmaking_funnel"),
                ElementsAre("01_to_battle", "02_go_to_matchmaking", "03_matchmaking_start"));

    Locate<MatchmakingService>().Cancel();
    StepUntil([&] { return !GetBoolean(screen, "busy")->Value(); });
    EXPECT_TRUE(Player.Get<Engine::Button>("Modes/Mode").IsInteractable());
    Logged.TakeErrors();
}

TEST_F(MatchTest, ASquadThatCannotReachTheServerStaysSaysSoAndFightsOnceItIsBack) {
    // Runs the whole scenario twice, with English in a wide window and Russian in a taller one,
    // and starts a new client for each.
    for (const auto& [language, height] : {std::pair{"en", 720}, {"ru", 960}}) {
        SCOPED_TRACE(language);
        Language = language;
        Play();
        Player.Resize(1280, height);
        Testing::Screenshots screenshots(*this);
        OpenModes();
        OpenSquad();
        PickEveryRobot();
        const auto& screen = Player.Get<Bindings::ViewModel>("MatchSquad");
        const auto isUnreachable = [&] { return GetBoolean(screen, "server/is-unreachable")->Value(); };

        // First the link goes under the command, then the game has seen it go before Fight is pressed.
        for (const bool isLossSeen : {false, true}) {
            SCOPED_TRACE(isLossSeen ? "the loss was seen before" : "the link went under the command");
            StopServer();
            // Waiting for the disconnect makes the second pass differ from the first, where Fight
            // is pressed before the game has noticed the loss.
            if (isLossSeen) {
                StepUntil([&] { return !Locate<MetaService>().IsConnected(); });
            }
            Player.Click("Fight");
            StepUntil(isUnreachable);
            // Leaves time for an error popup or a change of screen, neither of which may follow.
            StepFor(1);
            EXPECT_TRUE(Player.IsVisible("MatchSquad/ServerStatus"));
            EXPECT_EQ(CurrentPopup(), PopupDefinition::None) << "the card says it, and no bare error";
            EXPECT_EQ(CurrentScreen(), MatchSelectRobots);
            EXPECT_THAT(Player.OverflowingTexts(), IsEmpty());
            screenshots.Save(fmt::format("squad-unreachable-{}-{}", isLossSeen ? "seen" : "under-command", language));
            StartServer();
            StepUntil([&] { return !isUnreachable(); });
            EXPECT_FALSE(Player.IsVisible("MatchSquad/ServerStatus"));
        }
        Logged.TakeErrors();

        // The squad was kept through both losses, so the fight starts without picking the robots
        // again.
        Player.Click("Fight");
        WaitForScreen(BattleFormation);
        QuitClient();
    }
}

TEST_F(MatchTest, TheGauntletSquadStartsEmptyAndLeavingForgetsTheGame) {
    Play();
    OpenGauntlet();
    // Unlike the Skirmish squad, this one does not start with remembered robots, even though both
    // are read from the same service.
    EXPECT_THAT(Squad(), Each(""));
    PickEveryRobot();
    EXPECT_TRUE(Player.Get<Engine::Button>("Fight").IsInteractable());

    Player.Click("Back");
    WaitForScreen(Home);
    // Leaving by Back clears the definition that OpenGauntlet stored, so no later screen can pick
    // up the abandoned game.
    EXPECT_EQ(Locate<BattleDefinitionService>().BattleDefinition(), nullptr);
}

TEST_F(MatchTest, ThePostCombatScreenListsTheRewardsAndUsesUpTheSummary) {
    Play();
    ShowResult({.Rating = 0, .Silver = 1500, .Experience = 20, .IsVictory = true});
    // The order is silver, rating, experience. A gain carries a plus sign, while a rating of 0 is
    // shown plainly and not left out.
    EXPECT_THAT(Texts("Reward"), ElementsAre("+1,500", "0", "+20"));
    EXPECT_TRUE(Player.Exists("victory"));
    EXPECT_FALSE(Locate<GameResultsService>().Summary);
    Player.Click("Continue");
    WaitForScreen(Home);

    ShowResult({.Rating = -5, .Experience = 20});
    // No silver was given here, so its row is missing, while a loss of rating keeps its minus
    // sign.
    EXPECT_THAT(Texts("Reward"), ElementsAre("-5", "+20"));
    EXPECT_TRUE(Player.Exists("defeat"));
}

TEST_F(MatchTest, AVictoryShowsTheModulesItGaveAndTheResultTakesNoTapAtFirst) {
    Play();
    Locate<GameResultsService>().Summary = {.Rating = 25,
                                            .Silver = 450,
                                            .Experience = 60,
                                            .Modules = {"module_shield_cell", "module_overclock"},
                                            .IsVictory = true};
    // Show is not used: the taps have to fall in the first moments of the screen, so the game is
    // stepped just until the screen is current.
    Forget(Locate<IScreenService>().ShowScreen(PostCombat));
    StepUntil([&] { return CurrentScreen(); }, Eq(PostCombat));
    Player.Click("Continue");
    // Sent past the button as well, to show that the guard also covers the event and not just the
    // tap on the screen.
    GetEvent(Player.Get<Bindings::ViewModel>("PostCombat"), "go-home")->Dispatch();
    Step();
    EXPECT_EQ(CurrentScreen(), PostCombat) << "a tap meant for a perk";

    EXPECT_THAT(Texts("Reward/Module/Name"), ElementsAre("SHIELD CELL", "OVERCLOCK"));
    // Silver, rating and experience make three rows, and the two modules bring the number to five.
    EXPECT_THAT(Texts("Reward"), SizeIs(5));
    StepFor(0.5);
    Player.Click("Continue");
    WaitForScreen(Home);
}

TEST_F(MatchTest, TheSquadSaysHowManyRobotsItNeedsAndOneMoreAfterALevelUp) {
    Play();
    OpenModes();
    OpenSquad();
    for (int slot = 0; slot < 6; ++slot) {
        // Clicking a filled slot empties it, and free slots are passed over, so the count below
        // starts from 0 whatever squad was offered.
        if (!Squad()[slot].empty()) {
            Player.Click(fmt::format("Squad/Slot[{}]", slot));
        }
    }
    const auto owned = static_cast<int>(Locate<HangarStorage>().Robots().size());
    // The squad has six slots, and the test needs at least one that the player's robots cannot
    // fill, so that the robot from the level-up has a place.
    ASSERT_LT(owned, 6);
    EXPECT_EQ(Player.Text("Footer/Prompt"), fmt::format("Tap your robots to fill the squad: 0 of {}", owned));
    const auto& view = Player.Get<Bindings::ViewModel>("MatchSquad");
    EXPECT_EQ(GetInteger(view, "squad/needed")->Value(), owned);
    EXPECT_EQ(GetInteger(view, "squad/placed")->Value(), 0);
    PickEveryRobot();
    EXPECT_TRUE(Player.Get<Engine::Button>("Fight").IsInteractable());
    // Stores the full squad, so the next game opens with these robots placed and the new one still
    // missing.
    Await(Locate<MetaBattleService>().UpdateBattleFormation());

    GainALevelAndOpenTheSquad();
    const auto now = static_cast<int>(Locate<HangarStorage>().Robots().size());
    ASSERT_EQ(now, owned + 1) << "a level-up brings a robot";
    EXPECT_FALSE(Player.Get<Engine::Button>("Fight").IsInteractable());
    // With 4 robots before the level-up, the prompt reads "4 of 5": the remembered squad is
    // complete except for the new robot.
    EXPECT_EQ(Player.Text("Footer/Prompt"), fmt::format("Tap your robots to fill the squad: {} of {}", owned, now));
    const auto slots = GetCollection(Player.Get<Bindings::ViewModel>("MatchSquad"), "selected-robots");
    ASSERT_EQ(slots->Length(), 6);
    for (int slot = 0; slot < 6; ++slot) {
        // All six slots stay in the list, but those beyond the number of owned robots are not
        // needed: with 5 robots, slots 0 to 4 are and slot 5 is not.
        EXPECT_EQ(GetBoolean(*slots->GetItem(slot), "item/is-needed")->Value(), slot < now) << slot;
    }
}

TEST_F(MatchTest, EveryScreenFitsInBothLanguagesAndShapes) {
    for (const auto& [language, height] : {std::pair{"en", 720}, {"ru", 960}}) {
        Language = language;
        Play();
        Player.Resize(1280, height);
        {
            Testing::Screenshots screenshots(*this);
            // Saves the picture before the checks, so a screen whose texts overflow can be looked
            // at afterwards.
            const auto check = [&](const std::string& name) {
                Step(2);
                screenshots.Save(name + "-" + Language);
                EXPECT_THAT(Player.OverflowingTexts(), IsEmpty()) << name;
                EXPECT_THAT(Player.VisibleTexts(), Each(Not(HasSubstr("##")))) << name;
            };
            OpenModes();
            check("modes");
            OpenSquad();
            Player.Click("Owned/Tile");
            check("squad");
            Player.Click("ShowEnemy");
            check("enemy");
            OpenGauntlet();
            PickEveryRobot();
            check("gauntlet");
            Player.Click("ShowEnemy");
            StepFor(0.3);
            check("gauntlet-enemy");
            // A victory in English and a defeat in Russian, so that the two passes cover both
            // forms of the result.
            ShowResult({.Rating = 25, .Silver = 450, .Experience = 60, .IsVictory = Language == "en"});
            check("result");
            ShowResult({.Rating = 25,
                        .Silver = 450,
                        .Experience = 60,
                        .Modules = {"module_shield_cell", "module_targeting_array"},
                        .IsVictory = true});
            check("result-with-modules");
            GainALevelAndOpenTheSquad();
            check("squad-level-2");
        }
        // Checked once per language, before the client quits, so a warning from any of the screens
        // above fails that pass.
        EXPECT_THAT(Logged.Texts(Engine::LogType::Warning), IsEmpty());
        QuitClient();
    }
}

TEST_F(MatchTest, EverySquadSlotIsWholeOnScreenInEachShapeAndLanguage) {
    // The slots of a Skirmish fit at every shape; a Gauntlet's, twice as many, are shrunk to fit the same row.
    const struct {
        int Width;
        int Height;
        std::string_view Language;
    } cases[] = {{800, 600, "en"}, {800, 600, "ru"}, {1280, 720, "en"}, {1280, 720, "ru"}, {2560, 1080, "en"}};
    for (const auto& [width, height, language] : cases) {
        Language = language;
        Play();
        Player.Resize(width, height);
        const auto where = fmt::format("{}x{} {}", width, height, language);
        Testing::Screenshots screenshots(*this);
        const auto check = [&](const std::string& name, std::size_t slotCount) {
            Step(2);
            screenshots.Save(fmt::format("{}-{}x{}-{}", name, width, height, language));
            const auto slots = Player.FindAll("Squad/Slot");
            // ASSERT_EQ leaves just this lambda when it fails, so the checks of this squad are
            // skipped and the test goes on with the next one.
            ASSERT_EQ(slots.size(), slotCount) << where;
            const auto view = Player.RectOf("SquadView");
            for (int index = 0; index < std::ssize(slots); ++index) {
                const auto slot = Player.RectOf(fmt::format("Squad/Slot[{}]", index));
                // Half a pixel is allowed for rounding. Sideways the slot must lie within both the
                // view and the window, as the view may reach beyond the window's edges.
                const bool isWhole = slot.Min.x >= std::max(view.Min.x, 0.0f) - 0.5f &&
                                     slot.Min.y >= view.Min.y - 0.5f &&
                                     slot.Max().x <= std::min(view.Max().x, static_cast<float>(width)) + 0.5f &&
                                     slot.Max().y <= view.Max().y + 0.5f;
                EXPECT_TRUE(isWhole) << name << " slot " << index << " at " << where;
                // Holds for windows no wider than 16:9: 800x600 gives 7200 against 9600 and
                // 1280x720 gives 11520 on both sides, while 2560x1080 gives 23040 against 17280
                // and is left out.
                if (slotCount == 6 && width * 9 <= height * 16) {
                    // A squad that fits keeps its slots' authored size.
                    const float unit = std::min(static_cast<float>(width) / 1920, static_cast<float>(height) / 1080);
                    // At 1280x720 the unit is 0.667, so a slot should be about 146.7 wide; at
                    // 800x600 the width decides with 0.417, which gives about 91.7.
                    EXPECT_NEAR(slot.Size.x, 220 * unit, 0.5f) << name << " slot " << index << " at " << where;
                }
            }
            EXPECT_THAT(Player.OverflowingTexts(), IsEmpty()) << name << " at " << where;
        };
        OpenModes();
        OpenSquad();
        check("squad", 6);
        OpenGauntlet();
        PickEveryRobot();
        check("gauntlet", 12);
        // Taps a filled slot after the row was shrunk: the area that takes the tap must have
        // shrunk with the picture for the robot to leave slot 3.
        Player.Click("Squad/Slot[3]");
        EXPECT_THAT(Squad()[3], IsEmpty()) << "a shrunk slot still takes its tap, at " << where;
        QuitClient();
    }
}

}  // namespace
}  // namespace Korvath::App
