/*
 * Puts a battle together and then drives it. `OnStart` fills in the services that the kernel
 * lacks, loads the environment scene, builds four loops over one shared world and mounts the
 * battle service. `_phaseController` is set near the end of that and cleared on teardown; while it
 * is null the two step methods do nothing, so no loop runs on a half-built or disposed world.
 * After that the phase decides which loops advance. `EnvironmentBootstrap` does the smaller job of
 * mounting the environment's service from its own scene.
 */
#include "app/startup/battle_bootstrap.h"

#include "app/analytics/analytics_funnel.h"
#include "app/battle/flow/battle_analytics.h"
#include "app/battle/flow/battle_service.h"
#include "app/battle/flow/battle_state_service.h"
#include "app/battle/hud/hud_presenters.h"
#include "app/battle/hud/hud_view.h"
#include "app/battle/loops.h"
#include "app/battle/spawning/ability_script_provider.h"
#include "app/battle/views/interpolation.h"
#include "app/content/resource_service.h"
#include "app/match/matchmaking_service.h"
#include "app/match/meta_battle_service.h"
#include "battle/abilities/abilities_factory.h"
#include "battle/loop/battle_loop.h"
#include "engine/frame_time.h"
#include "engine/physics/physics_scene.h"

namespace Korvath::App {

void BattleBootstrap::Read(Engine::Field& data) {
    Bootstrap::Read(data);
    data.Require("hudView", _hudView);
    data.Read("battleLogViewModel", _battleLogViewModel);
    data.Require("cachedCatalog", _cachedCatalog);
    data.Require("battleData", _battleData);
    data.Require("sceneService", _sceneService);
    data.Require("screenService", _screenService);
    data.Require("popupService", _popupService);
    data.Require("hintService", _hintService);
}

Task<> BattleBootstrap::OnStart(CancellationToken token) {
    auto& kernel = Kernel().GrabScope(Lifetime());
    co_await PushStandIns();
    co_await PushNew<BattleFormationService>();
    co_await Push(_screenService);
    co_await Push(_popupService);
    co_await Push(_hintService);

    auto& resources = kernel.Locate<IResourceService>();
    // Additive loading keeps this scene, and the bootstrap with it. The parameters service that
    // names the environment is there by now, because `PushStandIns` has supplied it if nobody else
    // did.
    co_await resources.LoadScene(kernel.Locate<IBattleParametersService>().Environment(),
                                 Engine::LoadSceneMode::Additive, token);

    // The lifetime ends these in reverse: the battle service, the HUD, the world, and last the kernel's scope.
    _abilityScriptProvider = std::make_shared<AbilityScriptProvider>(kernel.Locate<IBattleCatalogService>(), resources);
    // Clearing the controller before the world is disposed makes both step methods return early
    // from then on.
    Lifetime().Retain([this] {
        _phaseController = nullptr;
        _world.Dispose();
    });
    co_await PushNew<BattleStateService>();
    Lifetime().Retain(std::make_shared<HudPresenter>(kernel, _hudView->ViewModel()));
    // Has to run after `_abilityScriptProvider` is made, which it hands to the abilities factory,
    // and before `SetFactories`, which needs `_battle`.
    CreateLoops();
    _battleService =
        DisposeWith(std::make_shared<BattleService>(_world, *_hudView, *_abilityScriptProvider), Lifetime());
    _battleService->SetFactories(_battle->AbilitiesFactory());
    co_await Push(_battleService);

    // This opens the gate for the step methods, which use the loops and `_battleService` without
    // checking them, so it must stay behind their creation.
    _phaseController = kernel.RequireProperty<IBattlePhaseController>();
    _phaseController->EndPhase();
    BattleAnalytics::SendFunnelStep(kernel, "04_battle_loaded");
}

// Adds only what cannot be located: a kernel with none of the six services gets all of them, and
// one that has them all gets nothing new.
Task<> BattleBootstrap::PushStandIns() {
    const auto& kernel = Kernel();
    if (!kernel.TryLocate<AnalyticsFunnelService>()) {
        co_await PushNew<AnalyticsFunnelService>();
    }
    if (!kernel.TryLocate<SceneService>()) {
        co_await Push(_sceneService);
    }
    if (!kernel.TryLocate<IBattleCatalogService>()) {
        co_await Push(_cachedCatalog);
    }
    if (!kernel.TryLocate<IBattleParametersService>()) {
        co_await Push(_battleData);
    }
    if (!kernel.TryLocate<MetaBattleService>()) {
        co_await PushNew<MetaBattleService>();
    }
    if (!kernel.TryLocate<BattleDefinitionService>()) {
        const auto holder = std::make_shared<BattleDefinitionService>();
        // Filled before the push, so that whoever locates the holder in the kernel finds a
        // definition in it.
        holder->UpdateBattleDefinition(_battleData->GetKvtBattleDefinition());
        co_await Push(holder);
    }
}

void BattleBootstrap::CreateLoops() {
    const auto& catalog = Kernel().Locate<IBattleCatalogService>();
    // `Create` returns a reference and only its address is kept. The loop pointers own nothing,
    // and no code here deletes through them.
    _arrangement = &ArrangementLoop::Create(_world);
    _battle = &Battle::BattleLoop::Create(_world, {catalog.TechnologyAdvantageMultiplier(), catalog.AllDamageTypes()},
                                          Engine::Physics());
    _battle->Reserve(Battle::BattleCapacity::Of(Kernel().Locate<IBattleParametersService>().BattleDefinition()));
    // Takes the abilities factory of `_battle`, so the battle loop has to be created first.
    _presentation = &PresentationLoop::Create(_world, Kernel(), _hudView->ViewModel(), _battle->AbilitiesFactory(),
                                              _battleLogViewModel.Get());
    _interpolation = &InterpolationLoop::Create(_world);
    _battle->AbilitiesFactory().SetScriptProvider(_abilityScriptProvider);
}

void BattleBootstrap::OnFixedStep() {
    if (!_phaseController) {
        return;
    }
    // Outside a wave the simulation stands still, but the battle service is stepped all the same.
    // It comes second, so in a wave it sees the result of this step.
    if (_phaseController->Phase() == BattlePhase::Wave) {
        _battle->Execute(Engine::Time().FixedDeltaTime());
    }
    _battleService->OnFixedStep();
}

void BattleBootstrap::OnLateUpdate() {
    if (!_phaseController) {
        return;
    }
    const auto& time = Engine::Time();
    if (_phaseController->Phase() == BattlePhase::Arrangement) {
        _arrangement->Execute(time.FixedDeltaTime());
    }
    _battleService->OnLateUpdate();
    // Asked after the service's update, so a world that becomes ready there can be shown in the
    // same frame.
    if (_battleService->IsWorldReady()) {
        // The fraction of a fixed step that has passed since the last one: with steps of 0.02 s
        // and a frame 0.005 s after a step, 0.005 / 0.02 gives 0.25.
        _interpolation->Execute(static_cast<float>(time.Now() - time.FixedTime()) / time.FixedDeltaTime());
        _presentation->Execute(time.DeltaTime());
    }
}

void EnvironmentBootstrap::Read(Engine::Field& data) {
    Bootstrap::Read(data);
    data.Require("environmentService", _environmentService);
}

Task<> EnvironmentBootstrap::OnStart(CancellationToken /*token*/) {
    // Done before the push, so that objects which the service creates while mounting go to this
    // scene.
    Engine::Scenes().SetActiveScene(*Owner().GetScene());
    return Push(_environmentService);
}

}  // namespace Korvath::App
