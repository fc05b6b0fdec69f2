/*
 * Plays battles from the outside, mainly by clicking through the screens and stepping frames, and
 * then checks the world, the views, the analytics steps and the engine clock. The usual path is
 * `Play`, `PrepareGame`, `EnterBattle`, fielding the robots, `StartWave` and a way out; two tests
 * use `StartAlone` to run the battle scene without the lobby. The fixture collects troubles from
 * the log all the while, so a test that ends by expecting none also covers failures that no other
 * check would notice.
 */
#include <fmt/core.h>

#include "app/analytics/analytics_funnel.h"
#include "app/battle/spawning/robot_state_storage.h"
#include "app/battle/support/test_battle_scene.h"
#include "app/battle/views/components.h"
#include "app/battle/views/zones/special_zone_view.h"
#include "app/match/battle_parameters.h"
#include "app/match/matchmaking_service.h"
#include "app/ui/match/match_screens.h"
#include "battle/abilities/components.h"
#include "battle/effects/effects.h"
#include "battle/effects/status_effects.h"
#include "battle/lifetime/lifetime.h"
#include "battle/movement/components.h"
#include "battle/robots/components.h"
#include "battle/robots/parameters.h"
#include "battle/robots/perk_energy.h"
#include "battle/rolls.h"
#include "battle/zones/components.h"
#include "engine/frame_time.h"
#include "engine/log.h"
#include "engine/scene/stage.h"
#include "game_model/commands/developer_commands.h"
#include "host/desktop/support/screenshots.h"

namespace Korvath::Testing {
namespace {

using namespace App;
using testing::IsEmpty;

class BattleFlow : public testing::Test, public TestBattleScene {
protected:
    void SetUp() override {
        // Leaks and failures in handlers that nobody awaits show only in the log.
        _log = Engine::Log::MessageReceived().Subscribe([this](const Engine::LogMessage& message) {
            // Only exceptions and the warnings that report a leak are kept; other messages, plain
            // errors among them, do not fail a test.
            if (message.Type == Engine::LogType::Exception ||
                (message.Type == Engine::LogType::Warning && message.Text.find("is leaked") != std::string::npos)) {
                Troubles.push_back(message.Text);
            }
        });
    }

    /// Enters a battle of that squad from the lobby, and fields every robot in it.
    void EnterWith(GameModel::GameMode mode, const std::vector<std::string>& squad) {
        Play();
        PrepareGame(mode, squad);
        EnterBattle();
        FieldEveryone();
    }

    // Also used between the waves of a gauntlet, when the selection screen comes up again.
    void FieldEveryone() {
        WaitForScreen(ScreenDefinition::SelectRobotBattle);
        for (auto* candidate : Player.FindAll("Candidate")) {
            Player.Click(*candidate);
        }
        Player.Click("Deploy");
        WaitForArrangement();
    }

    // Counts repeats rather than looking for presence, so a result that is sent twice gives 2 and
    // fails a test that expects 1.
    [[nodiscard]] int Count(const std::string& step) {
        const auto steps = FunnelSteps(Funnels::PlayerBattle);
        return static_cast<int>(std::ranges::count(steps, step));
    }

    template <typename View>
    [[nodiscard]] static std::size_t ViewsOf() {
        // Inactive objects count too, or a view that was hidden instead of removed would go
        // unnoticed.
        return Engine::Scenes().FindAll<View>(Engine::Search::IncludeInactive).size();
    }

    /// Where each robot stands and how much it has left, in the order of `Robots`.
    [[nodiscard]] std::vector<std::pair<Engine::Vector3, float>> Snapshot() const {
        // Holds plain values and no entities, so snapshots from separate runs can be compared with
        // `==`. The comparison is exact to the last bit, and a robot missing from one side makes
        // the lengths differ.
        std::vector<std::pair<Engine::Vector3, float>> robots;
        for (const int team : {Battle::Team::PlayerTeam, Battle::Team::EnemyTeam}) {
            for (const auto robot : Robots(team)) {
                robots.emplace_back(ValueOf<Battle::Position>(robot), ValueOf<Battle::Durability>(robot));
            }
        }
        return robots;
    }

    std::vector<std::string> Troubles;

private:
    // Declared after `Troubles`, so it is destroyed first and the handler never writes to a list
    // that is gone.
    Subscription _log;
};

// Three slots name two robots. The count shows that the slot between them fields nobody, and the
// lookups by name show that the right two stand there.
TEST_F(BattleFlow, AGapInTheSquadFieldsTheRobotsThatWereChosen) {
    EnterWith(GameModel::GameMode::Gauntlet, {"flint", "", "surge"});

    EXPECT_EQ(Robots(Battle::Team::PlayerTeam).size(), 2U);
    EXPECT_NO_THROW((void)Robot("flint"));
    EXPECT_NO_THROW((void)Robot("surge"));
}

// The time scale is followed all the way: 2 after the speed button, 0 while the popup is open, and
// 1 again in the lobby. The closing count of each finish step shows that the competing ways to end
// the battle produced a single result.
TEST_F(BattleFlow, LeavingAWaveSendsOneResultAndTheLobbyRunsAtNormalSpeed) {
    EnterWith(GameModel::GameMode::Gauntlet, {"flint", "kiln"});
    StartWave();
    Player.Click("Speed");
    StepFor(1);
    EXPECT_FLOAT_EQ(Engine::Time().TimeScale(), 2);
    Player.Click("Leave");
    WaitForPopup(PopupDefinition::LeaveBattle);
    EXPECT_FLOAT_EQ(Engine::Time().TimeScale(), 0);

    // A post-combat popup that closes late, a second leave and a wave end in the same frame change nothing.
    auto& battle = Service();
    // These calls go straight to the service with no `Step` between them, so they all fall in one
    // frame, which clicks could not bring about.
    battle.LeaveBattle();
    battle.LeaveBattle();
    battle.GoToNextWave();
    // With no enemy left alive, the fixed step below meets a wave that would normally be over,
    // though the battle has already been left.
    for (const auto robot : Robots(Battle::Team::EnemyTeam)) {
        World().RemoveTagComponents<Battle::AliveTag>(Ecs::AsSlice(robot));
    }
    battle.OnFixedStep();
    WaitForLobby();

    EXPECT_EQ(Kernel().TryLocate<BattleService>(), nullptr);
    EXPECT_EQ(Kernel().FindProperty<IBattlePhaseController>(), nullptr);
    EXPECT_FLOAT_EQ(Engine::Time().TimeScale(), 1);
    EXPECT_EQ(Count("07_wave_finish"), 1);
    EXPECT_EQ(Count("08_battle_finish"), 1);
    EXPECT_THAT(Troubles, IsEmpty());
}

// Leaves twice: first right after deploying, without waiting for the arrangement to be ready, then
// after that wait. Unlike the test above it goes through the popup's own button.
TEST_F(BattleFlow, LeavingDuringTheArrangementOrAViewLoadSendsOneResult) {
    for (const bool waitsForViews : {false, true}) {
        SCOPED_TRACE(waitsForViews ? "arrangement" : "view load");
        Play();
        PrepareGame(GameModel::GameMode::Gauntlet, {"flint", "kiln"});
        EnterBattle();
        WaitForScreen(ScreenDefinition::SelectRobotBattle);
        Player.Click("Candidate");
        Player.Click("Deploy");
        if (waitsForViews) {
            WaitForArrangement();
        }
        // The phase is already the arrangement in both passes, so it does not tell them apart;
        // only the wait above does.
        ASSERT_EQ(Phase(), BattlePhase::Arrangement);
        // Taken as a difference, so that a result counted in the first pass cannot stand in for a
        // missing one in the second.
        const int before = Count("08_battle_finish");
        Player.Click("Leave");
        WaitForPopup(PopupDefinition::LeaveBattle);
        Player.Click("GiveUp");
        WaitForLobby();

        EXPECT_EQ(Kernel().TryLocate<BattleService>(), nullptr);
        EXPECT_EQ(Count("08_battle_finish"), before + 1);
        // The list is emptied as it is checked, so that trouble in one pass is not reported again
        // in the next.
        EXPECT_THAT(std::exchange(Troubles, {}), IsEmpty());
    }
}

// Follows one wounded robot and one leftover zone across the change of waves. The robot's
// durability must survive the change, while the zone's view must not.
TEST_F(BattleFlow, AGauntletCarriesDamageOverAndLeavesNoViewOfAnEarlierWave) {
    EnterWith(GameModel::GameMode::Gauntlet, {"flint", "kiln"});
    StartWave();
    const auto flint = Robot("flint");
    World().AddComponent(flint, Battle::Durability{ValueOf<Battle::Durability>(flint) / 2});
    Defeat(Battle::Team::EnemyTeam);
    // The expected value is read from the storage after the wave instead of being taken as half,
    // because the robot may have lost or regained durability before the wave ended.
    const auto hurt = Service().BattleRobotStateStorage().GetDurability("flint");
    ASSERT_TRUE(hurt.has_value());
    // The survivors may still cast while the result is shown.
    const auto zone = Battle::WorldExtensions::CreateOneWaveEntity(World());
    World().AddComponent(zone, Battle::SpecialZone{.Type = Battle::SpecialZoneType::FlamingArea});
    World().AddComponent(zone, Battle::Position{});
    World().AddComponent(zone, Battle::Radius{40});
    World().AddComponent(zone, Battle::TimeToAct{100});
    World().AddTag<Battle::ActiveTag>(zone);
    World().AddTag<Battle::LoadSpecialZoneViewTag>(zone);
    // The view must really exist before the next wave, or finding none afterwards would prove
    // nothing.
    StepUntil([] { return ViewsOf<SpecialZoneView>(); }, testing::Eq(1U));

    FieldEveryone();
    EXPECT_EQ(Service().Wave(), 1);
    EXPECT_EQ(ViewsOf<SpecialZoneView>(), 0U);
    // Both teams are summed: with two robots against three, exactly five views may exist, and one
    // left from the first wave would make six.
    EXPECT_EQ(ViewsOf<RobotView>(), Robots(0).size() + Robots(1).size());
    StartWave();
    Step();
    EXPECT_FLOAT_EQ(ValueOf<Battle::Durability>(Robot("flint")), *hurt);

    Defeat(Battle::Team::PlayerTeam);
    WaitForLobby();
    // Two waves were fought, yet the battle as a whole finishes once.
    EXPECT_EQ(Count("08_battle_finish"), 1);
    EXPECT_THAT(Troubles, IsEmpty());
}

TEST_F(BattleFlow, AStatusEffectThatWearsOffTakesItsIconAlong) {
    EnterWith(GameModel::GameMode::Gauntlet, {"flint", "kiln"});
    StartWave();
    const auto kiln = Robot("kiln");
    Battle::StatusEffects::AddStatusEffect(World(), kiln, Battle::EffectStun{}, 0.5f, 0, true);
    // Waits for the icon first; otherwise an effect that was never shown would pass as one that
    // wore off.
    StepUntil([&] { return Player.Exists("RobotBars/RobotBar/Effects/Effect"); });
    // One second outlasts the half second given to the stun.
    StepFor(1);

    // Only stuns are counted, since the fight goes on and the robot may carry other effects by
    // now.
    const auto stun = World().GetComponentType<Battle::EffectStun>();
    EXPECT_EQ(std::ranges::count(World().GetBuffer<Battle::StatusEffectItem>(kiln).Items(), stun,
                                 &Battle::StatusEffectItem::EffectType),
              0);
    EXPECT_THAT(Troubles, IsEmpty());
}

// Both places are noted before the drag, because afterwards each robot is expected where the other
// stood. The check is repeated on `Origin` once the wave starts, so that moving the views alone is
// not enough.
TEST_F(BattleFlow, DroppingARobotOnAnotherSwapsThemAndTheWaveStartsFromThere) {
    EnterWith(GameModel::GameMode::Gauntlet, {"flint", "kiln"});
    const auto flint = Robot("flint");
    const auto kiln = Robot("kiln");
    const auto flintStood = ViewOf(flint).Position();
    const auto kilnStood = ViewOf(kiln).Position();
    // Raises both ends of the drag above the robots' positions, so that the pointer aims at the
    // bodies and not at the ground under them.
    const Engine::Vector3 chest(0, 10, 0);

    Player.Drag(OnScreen(flintStood + chest), OnScreen(kilnStood + chest));
    EXPECT_LT(glm::distance(ViewOf(flint).Position(), kilnStood), 0.01f);
    EXPECT_LT(glm::distance(ViewOf(kiln).Position(), flintStood), 0.01f);

    StartWave();
    EXPECT_LT(glm::distance(World().GetComponentOrDefault<Battle::Origin>(flint).Position, kilnStood), 0.01f);
    EXPECT_LT(glm::distance(World().GetComponentOrDefault<Battle::Origin>(kiln).Position, flintStood), 0.01f);
}

TEST_F(BattleFlow, PauseFreezesTheFightAndItsClock) {
    EnterWith(GameModel::GameMode::Gauntlet, {"flint", "kiln", "surge"});
    StartWave();
    // Lets the fight get going, so that there is movement and damage for the pause to hold back.
    StepFor(3);
    EXPECT_TRUE(Player.Exists("Pause/Icon"));
    EXPECT_FALSE(Player.Exists("Pause/Resume"));
    Player.Click("Pause");
    const auto before = Snapshot();
    const float timeLeft = Service().TimeLeft();
    StepFor(2);

    // Exact equality is meant, here and for the clock: frames still run during the pause, but
    // nothing in the battle may advance by even a rounding error.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(Service().TimeLeft(), timeLeft);
    EXPECT_TRUE(Player.Exists("Pause/Resume")) << "a paused battle offers to go on";
    EXPECT_FALSE(Player.Exists("Pause/Icon"));
    Player.Click("Pause");
    StepFor(0.5);
    EXPECT_LT(Service().TimeLeft(), timeLeft);
    EXPECT_TRUE(Player.Exists("Pause/Icon"));
}

// The robot must be under manual control, as checked by the missing `AutoPerkActiveTag`; otherwise
// the perk could fire by itself and the click would prove nothing.
TEST_F(BattleFlow, APerkButtonFillsAndFiresItsRobotsPerk) {
    EnterWith(GameModel::GameMode::Gauntlet, {"flint", "kiln", "surge", "thorn"});
    StartWave();
    const auto readyRobots = [&] {
        std::vector<Ecs::Entity> ready;
        for (const auto robot : Robots(Battle::Team::PlayerTeam)) {
            if (World().HasTag<Battle::PerkReadyForLaunchTag>(robot)) {
                ready.push_back(robot);
            }
        }
        return ready;
    };
    StepUntil([&] { return Player.Exists("Perks/Perk/Ready"); });
    const auto ready = readyRobots();
    // Exactly one robot may be ready, because that is how the test knows whose button it clicks
    // below.
    ASSERT_EQ(ready.size(), 1U);
    EXPECT_FALSE(World().HasTag<Battle::AutoPerkActiveTag>(ready[0]));

    // `Ready` is a mark inside the button, so the click goes to its parent.
    Player.Click(*Player.Find("Perks/Perk/Ready").Parent());
    StepUntil([&] { return !World().HasTag<Battle::PerkReadyForLaunchTag>(ready[0]); });
    EXPECT_LT(ValueOf<Battle::PerkEnergy>(ready[0]), 1);
}

// Repeats one battle over several window sizes and languages, since both can move or stretch the
// buttons. The places of the wave's buttons are noted during the fight and tapped again on the
// result screen, as a player would who has not yet seen that the fight is over.
TEST_F(BattleFlow, TapsMeantForTheHudAsTheLastEnemyFallsDoNotSkipTheResult) {
    const struct {
        int Width;
        int Height;
        std::string_view Language;
    } cases[] = {{1280, 720, "en"}, {1280, 720, "ru"}, {800, 600, "en"},
                 {800, 600, "ru"},  {1280, 960, "ru"}, {2560, 1080, "en"}};
    for (const auto& [width, height, language] : cases) {
        const auto where = fmt::format("{}x{} {}", width, height, language);
        SCOPED_TRACE(where);
        Language = language;
        Play();
        Player.Resize(width, height);
        PrepareGame(GameModel::GameMode::Skirmish, {"flint", "kiln", "surge", "thorn"});
        EnterBattle();
        WaitForArrangement();
        StartWave();
        Step(2);
        // Every button the wave shows along the bottom, where a player's thumb rests.
        std::vector<Engine::Rect> taps;
        const auto perks = std::ssize(Player.FindAll("Perks/Perk"));
        // Without this, a wrong path would find no perk buttons and the loop would silently test
        // fewer taps.
        ASSERT_EQ(perks, 4);
        for (int index = 0; index < perks; ++index) {
            taps.push_back(Player.RectOf(fmt::format("Perks/Perk[{}]", index)));
        }
        for (const auto* button : {"AutoPerks", "Speed", "Pause"}) {
            taps.push_back(Player.RectOf(button));
        }

        Defeat(Battle::Team::EnemyTeam);
        WaitForScreen(ScreenDefinition::PostCombat);
        Testing::Screenshots(*this).Save(fmt::format("result-after-a-battle-{}x{}-{}", width, height, language));
        const auto go = Player.RectOf("PostCombat/Continue");
        // The delay is in milliseconds and the step in seconds: 1000 would give 1.1. Tapping
        // starts only after the delay, when a tap that lands on the button would count.
        StepFor(PostCombatScreen::ContinueDelay / 1000.0 + 0.1);
        for (const auto& tap : taps) {
            // Two rectangles are apart if one ends before the other begins on either axis.
            // Touching edges count as apart: a button ending at x = 700 is clear of one that
            // starts at 700.
            const bool isClear = go.Max().x <= tap.Min.x || tap.Max().x <= go.Min.x || go.Max().y <= tap.Min.y ||
                                 tap.Max().y <= go.Min.y;
            EXPECT_TRUE(isClear) << "Continue at " << go.Min.x << "," << go.Min.y << " lies on a button at "
                                 << tap.Min.x << "," << tap.Min.y;
            Player.ClickAt(tap.Center());
            Step();
        }
        EXPECT_EQ(NameOf(CurrentScreen()), NameOf(ScreenDefinition::PostCombat)) << "the rewards were skipped unseen";

        Player.Click("PostCombat/Continue");
        // The rewards may raise the player's level, in which case that screen comes before the
        // home screen; either one ends the wait.
        StepUntil(
            [&] { return CurrentScreen() == ScreenDefinition::Home || CurrentScreen() == ScreenDefinition::LevelUp; });
        if (CurrentScreen() == ScreenDefinition::LevelUp) {
            StepFor(0.5);
            Testing::Screenshots(*this).Save(fmt::format("level-up-after-a-battle-{}x{}-{}", width, height, language));
        }
        EXPECT_THAT(std::exchange(Troubles, {}), IsEmpty());
        // The next case needs a fresh client, as the language is chosen before `Play`.
        QuitClient();
    }
}

TEST_F(BattleFlow, WithTheAutomaticSwitchOnARepairFieldMendsAWoundedAllyOnceItsDelayIsOver) {
    Play();
    Execute(GameModel::CheatLevelUpCommand());
    PrepareGame(GameModel::GameMode::Skirmish, {"sprig", "kiln", "flint", "surge", "thorn"});
    EnterBattle();
    WaitForArrangement();
    // Seeded before the wave starts, so that its rolls come out the same on each run.
    Battle::Rolls::Seed(1);
    StartWave();
    Player.Click("AutoPerks");
    const auto sprig = Robot("sprig");
    const auto someoneIsWounded = [&] {
        return std::ranges::any_of(Robots(Battle::Team::PlayerTeam), [&](Ecs::Entity robot) {
            // Wounded means alive and below nine tenths of the maximum: with 200 at most, 179
            // counts and 180 does not.
            return World().HasTag<Battle::AliveTag>(robot) &&
                   ValueOf<Battle::Durability>(robot) < 0.9f * ValueOf<Battle::Parameters::MaxDurability>(robot);
        });
    };

    // Both conditions must hold in the same frame, a charged perk and somebody to mend; the delay
    // is waited out from there.
    StepUntil([&] { return World().HasTag<Battle::PerkHasChargedTag>(sprig) && someoneIsWounded(); });
    StepFor(ValueOf<Battle::Parameters::AutoPerkDelay>(sprig) + 0.1);

    // Had the robot fallen in the meantime, its energy would say nothing about the perk, so the
    // test stops here.
    ASSERT_TRUE(World().HasTag<Battle::AliveTag>(sprig));
    EXPECT_LT(ValueOf<Battle::PerkEnergy>(sprig), 10) << "the field went up and the charge began again";
}

// Plays the same seed at 30 frames a second as the reference, then at other rates and speeds, and
// compares the robots at equal simulation steps, not at equal frames.
TEST_F(BattleFlow, ASeededBattleIsTheSameAtAnyFrameRateAndSpeed) {
    const auto play = [&](double framesPerSecond, bool isDoubleSpeed) {
        FrameLength = TimeSpan::FromSeconds(1 / framesPerSecond);
        StartAlone();
        Battle::Rolls::Seed(7);
        StartWave();
        if (isDoubleSpeed) {
            Player.Click("Speed");
        }
        // Keyed by the step, which the clock counts down.
        std::map<int, std::vector<std::pair<Engine::Vector3, float>>> steps;
        while (steps.size() < 300 && CurrentPopup() != PopupDefinition::PostCombat) {
            Step();
            // Rounding matters: 2.98 seconds left at a step of 0.02 may divide to 148.99999, which
            // a plain cast would turn into 148 instead of 149. Several frames within one step
            // write the same key, and the last one stays.
            steps[static_cast<int>(std::lround(Service().TimeLeft() / Engine::Time().FixedDeltaTime()))] = Snapshot();
        }
        if (isDoubleSpeed) {
            // Undoes the earlier click, so that double speed is not handed on to the next run.
            Player.Click("Speed");
        }
        QuitClient();
        return steps;
    };
    const auto reference = play(30, false);
    ASSERT_GE(reference.size(), 200U);
    for (const auto& [framesPerSecond, isDoubleSpeed] : {std::pair(144.0, false), {30.0, true}, {144.0, true}}) {
        SCOPED_TRACE(testing::Message() << framesPerSecond << (isDoubleSpeed ? " at double speed" : ""));
        int compared = 0;
        for (const auto& [step, robots] : play(framesPerSecond, isDoubleSpeed)) {
            // A long or fast frame can cover several steps and record only the last, so each run
            // skips some keys. Only steps that both runs recorded are compared.
            if (const auto same = reference.find(step); same != reference.end()) {
                // Stops at the first difference, since one diverging step makes those after it
                // differ as well.
                ASSERT_EQ(robots, same->second) << step;
                ++compared;
            }
        }
        // Guards against passing with hardly any steps in common.
        EXPECT_GE(compared, 50);
    }
}

// No lobby was ever opened, so the end of the battle has to clear the battle definition and close
// its popup by itself, without failing for want of a place to go.
TEST_F(BattleFlow, ABattleSceneRunAloneEndsWithoutALobbyToReturnTo) {
    StartAlone();
    StartWave();
    Defeat(Battle::Team::PlayerTeam);
    StepUntil([&] { return NameOf(CurrentPopup()); }, testing::Ne(NameOf(PopupDefinition::PostCombat)));

    EXPECT_EQ(Locate<BattleDefinitionService>().BattleDefinition(), nullptr);
    EXPECT_THAT(Troubles, IsEmpty());
}

}  // namespace
}  // namespace Korvath::Testing
