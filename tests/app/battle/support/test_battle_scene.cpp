/*
 * Drives the real game into a battle and lets tests reach the entities behind the screens. The
 * usual path is PrepareGame, EnterBattle, WaitForArrangement, StartWave and Defeat, each relying
 * on the state that the one before it left; StartAlone replaces the first three. The lookups read
 * the battle's world directly, so they need a running battle, except Phase, which can be asked at
 * any time.
 */
#include "app/battle/support/test_battle_scene.h"

#include "app/analytics/analytics_funnel.h"
#include "app/battle/views/components.h"
#include "app/content/scene_service.h"
#include "app/hangar/hangar_storage.h"
#include "app/match/battle_catalog.h"
#include "app/match/battle_parameters.h"
#include "app/match/matchmaking_service.h"
#include "app/startup/game.h"
#include "battle/robots/components.h"
#include "engine/world/camera.h"

namespace Korvath::Testing {

using namespace App;

void TestBattleScene::StartAlone() {
    Java.emplace();
    Android::InstallDesktopClasses(Device);
    StartGame("Battle");
    WaitForArrangement();
}

void TestBattleScene::PrepareGame(GameModel::GameMode mode, const std::vector<std::string>& squad) {
    const auto game = Await(Locate<MatchmakingService>().FindGameAsync(mode));
    Locate<BattleDefinitionService>().UpdateBattleDefinition(game.value());
    Locate<AnalyticsFunnelService>().CreateFunnel(Funnels::PlayerBattle, "start");

    auto& parameters = Locate<BattleParametersService>();
    parameters.FillBattleDefinition();
    for (const auto& id : squad) {
        // No slot number is passed, so a gap can't simply be skipped. It gets "kiln" as a
        // placeholder, which keeps the later robots in their places: with "flint", "", "surge",
        // the last one still lands in slot 2.
        parameters.FillRobotSlot(*Locate<HangarStorage>().FindRobot(id.empty() ? "kiln" : id));
    }
    // The placeholders go in a second pass, once every slot has been filled.
    for (int slot = 0; slot < std::ssize(squad); ++slot) {
        if (squad[slot].empty()) {
            parameters.ClearRobotSlot(slot);
        }
    }
}

void TestBattleScene::EnterBattle() {
    Forget(Locate<ISceneService>().SwitchScene(SceneDefinition::Battle));
}

void TestBattleScene::WaitForArrangement(std::source_location where) {
    WaitForScreen(ScreenDefinition::BattleFormation, where);
    // The screen shows before the camera has finished blending, and positions taken from OnScreen
    // would still shift.
    StepFor(Engine::Camera::Main()->BlendTime);
}

void TestBattleScene::StartWave(std::source_location where) {
    // The overlay of a slow answer takes the taps meanwhile.
    StepUntil([&] { return Player.IsReachable("StartWave"); },
              [&] { return "the button StartWave to be reachable, on " + Whereabouts(); }, where);
    Player.Click("StartWave");
    // Passing `where` on makes a failure point at the test that called, not at this line.
    StepUntil([&] { return NameOf(Phase()); }, testing::Eq(NameOf(BattlePhase::Wave)), where);
}

void TestBattleScene::Defeat(int team, std::source_location where) {
    Step(2);
    // Robots returns a copy, so changing tags in the loop doesn't disturb the list being walked.
    for (const auto robot : Robots(team)) {
        World().RemoveTagComponents<Battle::AliveTag>(Ecs::AsSlice(robot));
    }
    WaitForPopup(PopupDefinition::PostCombat, where);
}

BattlePhase TestBattleScene::Phase() const {
    const auto* controller = Kernel().FindProperty<IBattlePhaseController>();
    // None stands for a missing controller, which lets StartWave poll the phase without a check of
    // its own.
    return controller ? controller->Phase() : BattlePhase::None;
}

std::vector<Ecs::Entity> TestBattleScene::Robots(int team) const {
    Ecs::View robots(World());
    // Any team other than the player's counts as the opponent. The alive tag isn't required, so
    // robots that Defeat has struck down are still listed.
    team == Battle::Team::PlayerTeam ? robots.RequireTag<Battle::PlayerTag>()
                                     : robots.RequireTag<Battle::OpponentTag>();
    robots.Update();
    return {robots.Entities().begin(), robots.Entities().end()};
}

Ecs::Entity TestBattleScene::Robot(const std::string& id) const {
    for (const auto robot : Robots(Battle::Team::PlayerTeam)) {
        // Robots carry a catalog index, not an id, so the id is translated first. If two robots
        // share a definition, the first one is returned.
        if (World().GetComponentOrDefault<RobotDefinitionId>(robot).DefinitionIndex ==
            Locate<IBattleCatalogService>().GetRobotIndex(id)) {
            return robot;
        }
    }
    throw KeyNotFoundException("No " + id + " is on the field.");
}

RobotView& TestBattleScene::ViewOf(Ecs::Entity robot) const {
    std::shared_ptr<RobotViewReference> reference;
    return World().TryGetManagedComponent(robot, reference) ? *reference->View
                                                            : throw MissingObjectException("The robot has no view.");
}

Engine::Vector2 TestBattleScene::OnScreen(Engine::Vector3 point) {
    return Engine::Camera::Main()->WorldToScreenPoint(point);
}

}  // namespace Korvath::Testing
