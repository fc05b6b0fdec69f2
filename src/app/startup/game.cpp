#include "app/startup/game.h"

#include "app/app_types.h"
#include "app/battle/battle_types.h"
#include "app/kernel/registration.h"
#include "app/startup/application_bootstrap.h"
#include "app/startup/battle_bootstrap.h"
#include "app/startup/meta_bootstrap.h"
#include "app/ui/base/components.h"
#include "app/ui/lobby_types.h"
#include "bindings/views/registration.h"
#include "device/input/input_system_manager.h"
#include "device/safe_area_behaviour.h"
#include "device/sdk/start_up.h"
#include "engine/animation/animation_types.h"
#include "engine/physics/colliders.h"
#include "engine/scene/stage.h"
#include "engine/ui/ui_system.h"
#include "engine/world/world_types.h"

namespace Korvath::App {

void RegisterGameTypes() {
    Engine::RegisterUiTypes();
    Engine::RegisterWorldTypes();
    Engine::RegisterPhysicsTypes();
    Engine::RegisterAnimationTypes();
    Bindings::RegisterBindingTypes();
    Device::RegisterDeviceTypes();
    Device::RegisterInputTypes();
    Device::RegisterSdkTypes();

    RegisterAppTypes();
    RegisterUiBaseTypes();
    RegisterLobbyTypes();
    RegisterBattleTypes();

    KORVATH_REGISTER(ApplicationBootstrap);
    KORVATH_REGISTER(MetaBootstrap);
    KORVATH_REGISTER(BattleBootstrap);
    KORVATH_REGISTER(EnvironmentBootstrap);
}

void StartGame(std::string_view firstScene) {
    RegisterGameTypes();
    if (!Engine::Assets().Load<Fixture>(FixtureAddress) || !Engine::Scenes().LoadScene(firstScene)) {
        throw IOException("The game's assets are missing.");
    }
    Device::RunStartUpHooks();
}

}  // namespace Korvath::App
