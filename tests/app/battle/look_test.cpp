/*
 * Walks through the battle screens once per language and fails on text that overflows or contains
 * "##", and on bindings that don't resolve. Each test sets the language, starts the game, prepares
 * a squad and enters the battle, then calls Look at chosen moments. Look judges only what is
 * visible at that moment, while the binding check listens between those calls as well.
 */
#include "app/battle/support/test_battle_scene.h"
#include "app/ui/base/popups.h"
#include "battle/rolls.h"
#include "bindings/views/binding.h"
#include "host/desktop/support/screenshots.h"

namespace Korvath::Testing {
namespace {

using namespace App;

class BattleLook : public testing::TestWithParam<const char*>, public TestBattleScene {
protected:
    void Look(const std::string& moment) {
        SCOPED_TRACE(moment);
        EXPECT_EQ(Player.OverflowingTexts(), std::vector<std::string>());
        for (const auto& text : Player.VisibleTexts()) {
            EXPECT_EQ(text.find("##"), std::string::npos) << text;
        }
        // Set to anything, even an empty value, the variable turns the pictures on. The language
        // in the name keeps one run from overwriting the other's.
        if (std::getenv("KORVATH_SCREENSHOTS")) {
            Screenshots(*this).Save("battle-" + Language + "-" + moment);
        }
    }

private:
    Subscription _unresolved =
        Bindings::Binding::Unresolved().Subscribe([](const Engine::SceneObject& object, std::string_view path) {
            ADD_FAILURE() << object.Path() << ": " << path;
        });
};

TEST_P(BattleLook, EveryScreenOfAGauntletIsBoundTranslatedAndFits) {
    Language = GetParam();
    Play();
    PrepareGame(GameModel::GameMode::Gauntlet, {"flint", "kiln", "surge", "thorn"});
    EnterBattle();

    WaitForScreen(ScreenDefinition::SelectRobotBattle);
    for (auto* candidate : Player.FindAll("Candidate")) {
        Player.Click(*candidate);
    }
    Look("selection");
    Player.Click("ShowEnemy");
    StepFor(0.3);
    Look("opponent");
    Player.Click("EnemyBlock/Close");
    Player.Click("Deploy");
    WaitForArrangement();
    Look("formation");

    // Seeded before the wave starts, so that the battle's rolls repeat from run to run.
    Battle::Rolls::Seed(1);
    StartWave();
    Player.Click("AutoPerks");
    StepFor(5);
    Look("wave");
    Player.Click("Pause");
    Look("paused");
    // The same button pauses and resumes, so this second press lets the battle go on before Leave
    // is pressed.
    Player.Click("Pause");
    Player.Click("Leave");
    WaitForPopup(PopupDefinition::LeaveBattle);
    Look("leave");
    Player.Click("Stay");
    Defeat(1);
    Look("result");

    WaitForScreen(ScreenDefinition::SelectRobotBattle);
    StepFor(1);
    Look("second-selection");
    // Only the lowest and highest rates are passed, so the median row has no value and must show a
    // dash.
    Locate<IPopupService>().Show({PopupDefinition::TechnicalPostCombat, {{"fps/min", 24U}, {"fps/max", 61U}}});
    WaitForPopup(PopupDefinition::TechnicalPostCombat);
    Look("frame-rates");
    EXPECT_EQ(Player.Text("min/Rate"), "24");
    EXPECT_EQ(Player.Text("median/Rate"), "-");
}

TEST_P(BattleLook, TheOpponentSeenFromTheFieldIsTitledWithTheMode) {
    Language = GetParam();
    Play();
    PrepareGame(GameModel::GameMode::Skirmish, {"flint", "kiln", "surge", "thorn"});
    EnterBattle();
    // Unlike the gauntlet above, this mode is expected to reach the formation screen without a
    // robot selection.
    WaitForArrangement();

    Player.Click("ShowEnemy");
    WaitForScreen(ScreenDefinition::BattleEnemy);
    StepFor(0.3);
    Look("skirmish-opponent");
    EXPECT_EQ(Player.Text("TitleBar/Title"), Language == "en" ? "SKIRMISH" : "СХВАТКА");
    Player.Click("EnemySquad/Next");
    WaitForScreen(ScreenDefinition::BattleFormation);
}

INSTANTIATE_TEST_SUITE_P(Languages, BattleLook, testing::Values("en", "ru"));

}  // namespace
}  // namespace Korvath::Testing
