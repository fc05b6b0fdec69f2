#include "app/ui/lobby_types.h"

#include "app/kernel/registration.h"
#include "app/ui/home/home_screens.h"
#include "app/ui/match/match_screens.h"
#include "engine/scene/field.h"

namespace Korvath::App {
namespace {

/// Stands on the screens' parent, and draws a curtain while there is none, so that the scenery never flashes between
/// two.
class ScreenCurtain final : public Engine::Component {
    void Read(Engine::Field& data) override { data.ReadShort("curtain", _curtain); }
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
}

}  // namespace Korvath::App
