#pragma once

#include "app/battle/flow/battle_environment_service.h"
#include "app/content/scene_service.h"
#include "app/kernel/bootstrap.h"
#include "app/match/battle_catalog.h"
#include "app/match/battle_parameters.h"
#include "app/ui/base/hints.h"
#include "app/ui/base/popups.h"
#include "app/ui/base/screens.h"
#include "ecs/world.h"

namespace Korvath::Battle {
class BattleLoop;
}

namespace Korvath::App {

class AbilityScriptProvider;
class ArrangementLoop;
class BattleService;
class HudView;
class InterpolationLoop;
class PresentationLoop;

/// The battle scene: mounts its services, loads the environment, makes the world, and then drives the world's loops.
/// What the lobby would have mounted is taken from its own assets when the scene runs alone.
class BattleBootstrap final : public Bootstrap {
public:
    void Read(Engine::Field& data) override;

private:
    Task<> OnStart(CancellationToken token) override;
    Task<> PushStandIns();
    void CreateLoops();

    void OnFixedStep() override;
    void OnLateUpdate() override;

    Engine::Ref<HudView> _hudView;
    Engine::Ref<Bindings::ViewModel> _battleLogViewModel;
    std::shared_ptr<CachedCatalog> _cachedCatalog;
    std::shared_ptr<PersistentBattleData> _battleData;
    AuthoredStorey<SceneService> _sceneService;
    AuthoredStorey<ScreenService> _screenService;
    AuthoredStorey<PopupService> _popupService;
    AuthoredStorey<HintService> _hintService;

    Ecs::World _world;
    ArrangementLoop* _arrangement = nullptr;
    Battle::BattleLoop* _battle = nullptr;
    PresentationLoop* _presentation = nullptr;
    InterpolationLoop* _interpolation = nullptr;
    std::shared_ptr<AbilityScriptProvider> _abilityScriptProvider;
    std::shared_ptr<BattleService> _battleService;
    /// Null until everything stands.
    Engine::Ref<IBattlePhaseController> _phaseController;
};

/// An environment scene: becomes the one that new objects go to, and offers the battle what it has.
class EnvironmentBootstrap final : public Bootstrap {
public:
    void Read(Engine::Field& data) override;

private:
    Task<> OnStart(CancellationToken token) override;

    AuthoredStorey<BattleEnvironmentService> _environmentService;
};

}  // namespace Korvath::App
