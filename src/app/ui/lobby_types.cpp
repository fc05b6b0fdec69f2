/*
 * Registers the lobby's screens and popups, together with a small curtain component, under their
 * class names so that scene data can refer to them. RegisterLobbyTypes therefore has to run before
 * such data is read. The curtain class is local to this translation unit, which is why its
 * registration has to stay here too.
 */
#include "app/ui/lobby_types.h"

#include "app/kernel/registration.h"
#include "app/ui/debug/debug_views.h"
#include "app/ui/hangar/draft_hangar.h"
#include "app/ui/hangar/hangar_screen.h"
#include "app/ui/hangar/robot_info_screen.h"
#include "app/ui/hangar/select_module_popup.h"
#include "app/ui/home/home_screens.h"
#include "app/ui/home/level_up_screen.h"
#include "app/ui/match/match_screens.h"
#include "app/ui/popups/info_popups.h"
#include "engine/scene/field.h"

namespace Korvath::App {
namespace {

/// Stands on the screens' parent, and draws a curtain while there is none, so that the scenery never flashes between
/// two.
class ScreenCurtain final : public Engine::Component {
    void Read(Engine::Field& data) override { data.ReadShort("curtain", _curtain); }
    // Runs on changes to the owner's children and looks at the count alone: with none the curtain
    // is active, with one or more it is hidden. Data without a "curtain" entry is tolerated, as
    // the reference is tested first.
    void OnChildrenChanged() override {
        if (_curtain) {
            _curtain->SetActive(Owner().Children().empty());
        }
    }

    Engine::Ref<Engine::SceneObject> _curtain;
};

}  // namespace

void RegisterLobbyTypes() {
    KORVATH_REGISTER(SelectModeScreen);
    KORVATH_REGISTER(MatchSelectRobotsScreen);
    KORVATH_REGISTER(SelectRobotScreen);
    KORVATH_REGISTER(BattleEnemyScreen);
    KORVATH_REGISTER(PostCombatScreen);

    KORVATH_REGISTER(ScreenCurtain);
    KORVATH_REGISTER(HomeScreen);
    KORVATH_REGISTER(ShopScreen);
    KORVATH_REGISTER(LevelUpScreen);
    KORVATH_REGISTER(HangarScreen);
    KORVATH_REGISTER(RobotInfoScreen);
    KORVATH_REGISTER(DraftHangarScreen);
    KORVATH_REGISTER(SelectModulePopup);
    KORVATH_REGISTER(RobotInfoPopup);
    KORVATH_REGISTER(RobotClassInfoPopup);
    KORVATH_REGISTER(TechnologyInfoPopup);
    KORVATH_REGISTER(TechnologyTutorPopup);
    KORVATH_REGISTER(TestPopup);
}

}  // namespace Korvath::App
