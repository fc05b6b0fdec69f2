/*
 * Takes the game from process start to its first scene. `StartGame` first routes the message
 * runtime's log into the engine's, then registers the types of the engine, bindings, device and
 * game, and only then loads the fixture and the scene. The device's start-up hooks come last and
 * run only if both loads succeeded.
 */
#include "app/startup/game.h"

#include "app/app_types.h"
#include "app/battle/battle_types.h"
#include "app/kernel/registration.h"
#include "app/kernel/trace.h"
#include "app/startup/application_bootstrap.h"
#include "app/startup/battle_bootstrap.h"
#include "app/startup/meta_bootstrap.h"
#include "app/ui/base/components.h"
#include "app/ui/lobby_types.h"
#include "backend/serialization/serializer.h"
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

// `StartGame` calls this before it loads anything, so the types are already known when the first
// scene is read.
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

namespace {

/// The message runtime's own lines, in the engine's log beside the game's.
class RuntimeLog final : public Backend::ILog {
public:
    // Agrees with the empty `Debug` below, so a caller that asks first can spare itself building
    // the text.
    [[nodiscard]] bool IsDebugEnabled() const override { return false; }
    [[nodiscard]] bool IsInfoEnabled() const override { return true; }
    void Debug(std::string_view) override {}
    // The message is passed as an argument and not as the format, so braces in it, as in "{id}",
    // are printed and not parsed.
    void Info(std::string_view message) override { Log.Info("{}", message); }
    void Warn(std::string_view message) override { Log.Warning("{}", message); }
    void Error(std::string_view message) override { Log.Error("{}", message); }
    // Only the message reaches the log; the exception is not written out.
    void Error(std::string_view message, const std::exception_ptr&) override { Error(message); }

private:
    static constexpr Trace Log{"Protobuf"};
};

}  // namespace

void StartGame(std::string_view firstScene) {
    Backend::Serializer::RouteRuntimeLog(std::make_shared<RuntimeLog>());
    RegisterGameTypes();
    // If the fixture does not load, the scene is not even tried. Either failure ends in the same
    // exception, and the hooks below are then skipped.
    if (!Engine::Assets().Load<Fixture>(FixtureAddress) || !Engine::Scenes().LoadScene(firstScene)) {
        throw IOException("The game's assets are missing.");
    }
    Device::RunStartUpHooks();
}

}  // namespace Korvath::App
