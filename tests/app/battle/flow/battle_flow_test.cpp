#include "app/analytics/analytics_funnel.h"
#include "app/battle/spawning/robot_state_storage.h"
#include "app/battle/support/test_battle_scene.h"
#include "app/battle/views/components.h"
#include "app/battle/views/zones/special_zone_view.h"
#include "app/match/battle_parameters.h"
#include "app/match/matchmaking_service.h"
#include "battle/effects/effects.h"
#include "battle/effects/status_effects.h"
#include "battle/lifetime/lifetime.h"
#include "battle/robots/components.h"
#include "battle/zones/components.h"
#include "engine/frame_time.h"
#include "engine/log.h"
#include "engine/scene/stage.h"

namespace Korvath::Testing {
namespace {

using namespace App;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;

class BattleFlow : public testing::Test, public TestBattleScene {
protected:
    void SetUp() override {
        // Leaks and failures in handlers that nobody awaits show only in the log.
        _log = Engine::Log::MessageReceived().Subscribe([this](const Engine::LogMessage& message) {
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

    void FieldEveryone() {
        WaitForScreen(ScreenDefinition::SelectRobotBattle);
        for (auto* candidate : Player.FindAll("Candidate")) {
            Player.Click(*candidate);
        }
        Player.Click("Deploy");
        WaitForArrangement();
    }

    [[nodiscard]] int Count(const std::string& step) {
        const auto steps = FunnelSteps(Funnels::PlayerBattle);
        return static_cast<int>(std::ranges::count(steps, step));
    }

    template <typename View>
    [[nodiscard]] static std::size_t ViewsOf() {
        return Engine::Scenes().FindAll<View>(Engine::Search::IncludeInactive).size();
    }

    std::vector<std::string> Troubles;

private:
    Subscription _log;
};

TEST_F(BattleFlow, AGapInTheSquadFieldsTheRobotsThatWereChosen) {
    EnterWith(GameModel::GameMode::Gauntlet, {"flint", "", "surge"});

    EXPECT_EQ(Robots(Battle::Team::PlayerTeam).size(), 2U);
    EXPECT_NO_THROW((void)Robot("flint"));
    EXPECT_NO_THROW((void)Robot("surge"));
}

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
    battle.LeaveBattle();
    battle.LeaveBattle();
    battle.GoToNextWave();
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

TEST_F(BattleFlow, AGauntletCarriesDamageOverAndLeavesNoViewOfAnEarlierWave) {
    EnterWith(GameModel::GameMode::Gauntlet, {"flint", "kiln"});
    StartWave();
    const auto flint = Robot("flint");
    World().AddComponent(flint, Battle::Durability{ValueOf<Battle::Durability>(flint) / 2});
    Defeat(Battle::Team::EnemyTeam);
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
    StepUntil([] { return ViewsOf<SpecialZoneView>() == 1; });

    FieldEveryone();
    EXPECT_EQ(Service().Wave(), 1);
    EXPECT_EQ(ViewsOf<SpecialZoneView>(), 0U);
    EXPECT_EQ(ViewsOf<RobotView>(), Robots(0).size() + Robots(1).size());
    StartWave();
    Step();
    EXPECT_FLOAT_EQ(ValueOf<Battle::Durability>(Robot("flint")), *hurt);

    Defeat(Battle::Team::PlayerTeam);
    WaitForLobby();
    EXPECT_EQ(Count("08_battle_finish"), 1);
    EXPECT_THAT(Troubles, IsEmpty());
}

TEST_F(BattleFlow, AStatusEffectThatWearsOffTakesItsIconAlong) {
    EnterWith(GameModel::GameMode::Gauntlet, {"flint", "kiln"});
    StartWave();
    const auto kiln = Robot("kiln");
    Battle::StatusEffects::AddStatusEffect(World(), kiln, Battle::EffectStun{}, 0.5f, 0, true);
    StepUntil([&] { return Player.Exists("RobotBars/RobotBar/Effects/Effect"); });
    StepFor(1);

    EXPECT_FALSE(Player.Exists("RobotBars/RobotBar/Effects/Effect"));
    EXPECT_THAT(Troubles, IsEmpty());
}

TEST_F(BattleFlow, ABattleSceneRunAloneEndsWithoutALobbyToReturnTo) {
    StartAlone();
    StartWave();
    Defeat(Battle::Team::PlayerTeam);
    StepUntil([&] { return CurrentPopup() != PopupDefinition::PostCombat; });

    EXPECT_EQ(Locate<BattleDefinitionService>().BattleDefinition(), nullptr);
    EXPECT_THAT(Troubles, IsEmpty());
}

}  // namespace
}  // namespace Korvath::Testing
