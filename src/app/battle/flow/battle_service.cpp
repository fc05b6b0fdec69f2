/*
 * Carries a battle through its waves, led by the phases that the environment's timeline sets. The
 * Arrangement phase starts CheckArrangementSteps, which returns whenever it needs the player and
 * runs again on the next signal of BattleStateService. Once the formation is confirmed and the
 * robots have their views, EndArrangement and StartWave follow. In the Wave phase OnFixedStep runs
 * down the clock and calls EndWave, which stores the result and shows it. GoToNextWave then either
 * moves on to another arrangement or finishes the battle. The phase callback and the pause calls
 * use the crew, which exists only from the mount to Dispose.
 */
#include "app/battle/flow/battle_service.h"

#include <limits>

#include "app/analytics/analytics_utils.h"
#include "app/battle/arrangement/drag_handlers.h"
#include "app/battle/flow/battle_analytics.h"
#include "app/battle/flow/battle_environment_service.h"
#include "app/battle/flow/battle_state_service.h"
#include "app/battle/flow/technical_data_service.h"
#include "app/battle/hud/abilities_hud.h"
#include "app/battle/hud/hud_presenters.h"
#include "app/battle/hud/hud_view.h"
#include "app/battle/screens/battle_popups.h"
#include "app/battle/spawning/ability_script_provider.h"
#include "app/battle/spawning/robot_spawner.h"
#include "app/battle/spawning/robot_state_storage.h"
#include "app/battle/views/robots/robot_views_factory.h"
#include "app/battle/views/wave_views.h"
#include "app/battle/views/zones/special_zone_systems.h"
#include "app/content/scene_service.h"
#include "app/kernel/trace.h"
#include "app/match/battle_catalog.h"
#include "app/match/battle_parameters.h"
#include "app/match/matchmaking_service.h"
#include "app/meta/game_results_service.h"
#include "battle/lifetime/lifetime.h"
#include "battle/movement/components.h"
#include "battle/robots/components.h"
#include "engine/frame_time.h"
#include "engine/waits.h"

namespace Korvath::App {

namespace {

using Battle::Team;

constexpr Trace Log("BattleService");
constexpr const char* IsArrangementKey = "is-arrangement";

const char* Verdict(bool isVictory) {
    return isVictory ? "Victory" : "Defeat";
}

}  // namespace

// Members are built in the order of their declaration, not of the initializer list. The loaders
// must therefore stay above the factories and the spawner, which are given references to them.
struct BattleService::Crew {
    Crew(Ecs::World& world, const IBattleCatalogService& catalog, IResourceService& resources,
         Battle::AbilitiesFactory& abilities, Bindings::IViewModel& hud)
        : RobotStates(world, catalog),
          WaveCleanup(world),
          RobotLoader(resources),
          ZoneLoader(resources),
          RobotFactory(RobotViewsFactory::Install(world, RobotLoader)),
          ZoneFactory(SpecialZoneViewsFactory::Install(world, ZoneLoader)),
          UnshownRobots(world),
          Teams(world),
          RobotViews(world),
          ZoneViews(world),
          Spawner(RobotLoader, catalog, abilities),
          MatchState(hud),
          Speed(hud),
          AutoPerk(hud, world),
          TechnicalData(catalog.WaveDuration()) {
        UnshownRobots.RequireTag<LoadRobotViewTag>();
    }

    // Both tests are needed: a robot may still carry the load tag, or have lost it while the
    // factory is still at work on its view.
    [[nodiscard]] bool HasAllRobotViews() {
        UnshownRobots.Update();
        return UnshownRobots.Length() == 0 && !RobotFactory->HasPendingViews();
    }

    void DestroyViews() {
        RobotViews.DestroyViews();
        ZoneViews.DestroyViews();
    }

    // Runs against the order of construction, so the presenters go before the view factories.
    void Dispose() {
        AutoPerk.Dispose();
        Speed.Dispose();
        MatchState.Dispose();
        ZoneFactory->Dispose();
        RobotFactory->Dispose();
    }

    App::BattleRobotStateStorage RobotStates;
    Battle::WaveCleanupView WaveCleanup;
    ViewLoader<RobotView> RobotLoader;
    ViewLoader<SpecialZoneView> ZoneLoader;
    std::shared_ptr<RobotViewsFactory> RobotFactory;
    std::shared_ptr<SpecialZoneViewsFactory> ZoneFactory;
    Ecs::View UnshownRobots;
    TeamsView Teams;
    VisualCleanUpView<RobotViewReference> RobotViews;
    VisualCleanUpView<SpecialZoneViewReference> ZoneViews;
    RobotSpawner Spawner;
    MatchStatePresenter MatchState;
    BattleSpeedPresenter Speed;
    AutoPerkPresenter AutoPerk;
    TechnicalDataService TechnicalData;
};

BattleService::BattleService(Ecs::World& world, HudView& hudView, AbilityScriptProvider& abilityScriptProvider)
    : _world(world), _hudView(hudView), _abilityScriptProvider(abilityScriptProvider) {}

BattleService::~BattleService() = default;

int BattleService::Wave() const {
    return _battleParametersService->Wave();
}

const BattleRobotStateStorage& BattleService::BattleRobotStateStorage() const {
    return _crew->RobotStates;
}

Task<> BattleService::OnMountAsync(CancellationToken /*token*/) {
    _battleParametersService = &Kernel().Locate<IBattleParametersService>();
    _battleStateService = &Kernel().Locate<BattleStateService>();
    const auto& catalog = Kernel().Locate<IBattleCatalogService>();
    _phaseController = Kernel().RequireProperty<IBattlePhaseController>();
    // Dereferences the abilities factory, so SetFactories must have been called by now.
    _crew = std::make_unique<Crew>(_world, catalog, Kernel().Locate<ResourceService>(), *_abilitiesFactory,
                                   _hudView->ViewModel());
    // Comes after the crew is made, because OnBattlePhaseChanged uses the crew without a check.
    _phaseController->AddPhaseChangedListener(*this);

    _waveMaxDuration = catalog.WaveDuration();
    _maxWavesCount = static_cast<int>(_battleParametersService->BattleDefinition().enemyWaves.size());
    _battleParametersService->SetWave(0);
    _crew->MatchState.SetWave(Wave(), _maxWavesCount);
    // The controller entered its first phase when it was created, and a listener added later is
    // not told of it, so the current phase is fetched here.
    _crew->Speed.SetPhase(_phaseController->Phase());
    return FillAbilitiesMap();
}

void BattleService::Dispose() {
    // With the controller gone, OnFixedStep and OnLateUpdate return at once.
    if (const auto controller = std::exchange(_phaseController, nullptr)) {
        controller->RemovePhaseChangedListener(*this);
    }
    _isFinished = true;
    // Comes before the crew is released, since a CheckArrangementSteps that still waits for views
    // reads the crew through this object.
    Tasks().Clear();
    _battleStateSubscription.Dispose();
    if (const auto crew = std::move(_crew)) {
        crew->Dispose();
    }
    if (const auto presenter = std::move(_abilitiesHudPresenter)) {
        presenter->Dispose();
    }
}

Task<> BattleService::FillAbilitiesMap() {
    return _abilityScriptProvider.Refresh(_battleParametersService->BattleDefinition(), Wave());
}

void BattleService::OnBattlePhaseChanged(BattlePhase phase) {
    Log.Info("[Battle] New Battle phase: {}", NameOf(phase));
    _crew->Speed.SetPhase(_phaseController->Phase());
    if (phase == BattlePhase::Arrangement && !_isFinished) {
        StartArrangement();
    }
}

void BattleService::OnFixedStep() {
    if (!_phaseController || _phaseController->Phase() != BattlePhase::Wave) {
        return;
    }
    _timeLeft -= Engine::Time().FixedDeltaTime();
    const auto [players, enemies] = _crew->Teams.GetTeamSizes();
    // denorm_min is the smallest float above zero, so this holds for exactly zero and for
    // everything below.
    const bool isTimeUp = _timeLeft < std::numeric_limits<float>::denorm_min();
    // The phase stays Wave while the result is shown, so this is reached again on later steps. The
    // stored result keeps EndWave from running twice for one wave.
    if ((isTimeUp || players == 0 || enemies == 0) && !_waveFinishResult && !_isFinished) {
        // Victory takes a survivor and no enemy left. Sizes of 2 and 0 win, even as the time runs
        // out; 0 and 0 lose, and so do 3 and 1 when the time is up.
        EndWave(players > 0 && enemies == 0);
    }
    _crew->MatchState.SetTime(_timeLeft);
}

void BattleService::OnLateUpdate() {
    if (!_phaseController || !_crew) {
        return;
    }
    if (_abilitiesHudPresenter && _phaseController->Phase() == BattlePhase::Arrangement) {
        _abilitiesHudPresenter->Execute();
    }
    _crew->TechnicalData.TrackLateUpdate();
}

void BattleService::Pause() {
    _crew->Speed.SetPause(true);
}

void BattleService::Unpause() {
    _crew->Speed.SetPause(false);
}

void BattleService::StartArrangement() {
    GetBoolean(_hudView->ViewModel(), IsArrangementKey)->SetValue(true);
    // Set by the previous EndArrangement, so the first arrangement has nothing to clear and each
    // later one clears the world once.
    if (std::exchange(_isWorldReady, false)) {
        // The survivors of the last wave may have made zones while its result was shown.
        _crew->DestroyViews();
        _crew->WaveCleanup.CleanUpWorld();
    }
    _hudView->RobotDragHandler().SetSpawnPoints(CurrentZone().SpawnSet(), _world);

    // A signal comes only when a wait is over, so the first run is started by hand below. Every
    // later signal runs the steps again from the top.
    _battleStateSubscription = _battleStateService->Subscribe([this] { Tasks().Run(CheckArrangementSteps()); });
    Tasks().Run(CheckArrangementSteps());
}

// Can be run any number of times in one arrangement: finished steps are skipped by their flags,
// and a step that needs the player shows its screen and returns. The order matters, since robots
// must be chosen before they are spawned and spawned before they can be placed.
Task<> BattleService::CheckArrangementSteps() {
    auto& steps = *_battleStateService;
    _crew->MatchState.SetWave(Wave(), _maxWavesCount);
    if (!steps.IsRobotSelectionStepComplete()) {
        steps.RobotSelectionStepRun();
        co_return;
    }
    if (!steps.IsCreateAbilitiesComplete) {
        // The scripts depend on the wave, so the refresh made at the mount does not do for later
        // waves.
        co_await FillAbilitiesMap();
        steps.IsCreateAbilitiesComplete = true;
    }
    if (!steps.IsSpawnComplete) {
        Spawn();
        // The clock is refilled here but stands still until the Wave phase, as OnFixedStep leaves
        // it alone in the others.
        _timeLeft = _waveMaxDuration;
        _abilitiesHudPresenter = std::make_unique<AbilitiesHudPresenter>(_world, *_hudView, Kernel(), Wave());
        steps.IsSpawnComplete = true;
    }
    if (!steps.IsBattleFormationConfirmed()) {
        steps.BattleFormationStepRun();
        co_return;
    }

    // A robot gets its body with its view, so the fight would otherwise depend on how fast those load.
    co_await Engine::WaitUntil([this] { return _crew->HasAllRobotViews(); });
    // The player may have left during the wait, and then no wave may begin.
    if (!_isFinished) {
        EndArrangement();
        StartWave();
    }
}

const SpawnZone& BattleService::CurrentZone() const {
    const auto& zones = *Kernel().RequireProperty<SpawnZones>();
    // The zones repeat when there are more waves than zones: with 3 zones, waves 0 to 4 use zones
    // 0, 1, 2, 0 and 1.
    return *zones[Wave() % zones.size()];
}

void BattleService::Spawn() {
    const auto& battle = _battleParametersService->BattleDefinition();
    const auto& points = CurrentZone().SpawnSet();
    for (const auto& robot : battle.robotsToSpawn) {
        _crew->Spawner.Spawn(_world, points, robot,
                             {.TeamIndex = Team::PlayerTeam,
                              .UseDefaultPoint = true,
                              .IsAutoPerkActive = _crew->AutoPerk.IsAutoPerkActive()});
    }
    // A battle without waves gets the player's robots only. Otherwise at() throws if the wave is
    // out of range.
    if (battle.enemyWaves.empty()) {
        return;
    }
    const auto& wave = battle.enemyWaves.at(Wave());
    for (const auto& robot : wave.enemyRobots) {
        _crew->Spawner.Spawn(_world, points, robot,
                             {.TeamIndex = Team::EnemyTeam,
                              .PowerScalingMultiplier = wave.powerScaleMultiplayer,
                              .IsAutoPerkActive = true});
    }
}

// Freezes the formation into the world and closes the arrangement. The drag is cancelled first, so
// that the positions read from the views are final.
void BattleService::EndArrangement() {
    // The server may answer while the player holds a robot anywhere on the field.
    _hudView->RobotDragHandler().CancelDrag();
    CreateWaveData();
    TakePositionsFromViews();
    _isWorldReady = true;

    // The presenter is there without a check, because CheckArrangementSteps gets here only after
    // the spawn step that makes it.
    std::exchange(_abilitiesHudPresenter, nullptr)->Dispose();
    // Leaves the phase at None and tells no listener; the fight starts when the timeline sets
    // Wave.
    _phaseController->EndPhase();
    // From here on no signal can start the steps again; the next StartArrangement subscribes anew.
    _battleStateSubscription.Dispose();
    _battleStateService->Reset();
    GetBoolean(_hudView->ViewModel(), IsArrangementKey)->SetValue(false);
}

void BattleService::CreateWaveData() {
    _world.AddComponent(Battle::WorldExtensions::CreateOneWaveEntity(_world), CurrentZone().SpawnSet().MakeWaveData());
}

// During the arrangement the view says where a robot stands, so its position is copied into all
// three components, which then agree when the fight starts. A robot without a view keeps its
// values.
void BattleService::TakePositionsFromViews() {
    Ecs::View robots(_world);
    robots.RequireManaged<RobotViewReference>().Require<ViewTransform::Position, Battle::Position, Battle::Origin>();
    robots.Update();
    const auto references = robots.GetManagedComponents<RobotViewReference>();
    const auto shown = robots.GetComponentsAccess<ViewTransform::Position>();
    const auto positions = robots.GetComponentsAccess<Battle::Position>();
    const auto origins = robots.GetComponentsAccess<Battle::Origin>();
    for (int i = 0; i < robots.Length(); ++i) {
        if (const auto* view = references[i]->TryGetView()) {
            shown[i].Value = positions[i].Value = origins[i].Position = view->Position();
        }
    }
}

// Runs right after EndArrangement, while the phase is still None, so frame tracking starts
// slightly before the clock does.
void BattleService::StartWave() {
    Log.Info("Wave {} started", Wave() + 1);
    _crew->RobotStates.WriteState();
    BattleAnalytics::TrackWaveStart(Kernel());
    _crew->TechnicalData.StartTracking();
}

void BattleService::EndWave(bool isVictory) {
    Log.Info("Wave {} finished: {}", Wave() + 1, Verdict(isVictory));
    _world.DropTagTable<Battle::MovingTag>();
    // From here on OnFixedStep no longer ends this wave, and GoToNextWave knows how to go on.
    _waveFinishResult = isVictory;
    _crew->RobotStates.ReadState();
    _crew->DestroyViews();
    _battleParametersService->ClearRobotsToSpawn();
    // Must precede both requests for data below, which have nothing to give while tracking runs.
    _crew->TechnicalData.FinishTracking();

    auto& popups = Kernel().Locate<IPopupService>();
    if (auto statistics = _crew->TechnicalData.GetDataForPopup()) {
        popups.Show({PopupDefinition::TechnicalPostCombat, *std::move(statistics)});
    }
    BattleAnalytics::TrackWaveFinish(Kernel(), _crew->TechnicalData.GetDataForTrackWaveFinishTechnical());
    popups.Show({PopupDefinition::PostCombat, {{PostCombatPopup::IsVictoryParamName, isVictory}}});
    // Without this the old confirmation would let the next arrangement pass its formation step
    // unasked.
    Kernel().Locate<BattleFormationService>().SetBattleFormationConfirmed(false);
}

void BattleService::GoToNextWave() {
    if (_isFinished) {
        return;
    }
    // No result yet counts as a defeat, so a call before the wave has ended finishes the battle.
    const bool isVictory = _waveFinishResult.value_or(false);
    // Waves count from 0: of 3 waves, number 2 is the last.
    if (!isVictory || Wave() >= _maxWavesCount - 1) {
        return FinishBattle(isVictory);
    }
    // The wave must be raised before the next arrangement, which takes its zone, enemies and
    // scripts from it.
    _battleParametersService->SetWave(Wave() + 1);
    _waveFinishResult.reset();
    _phaseController->EndPhase();
}

void BattleService::FinishBattle(bool isVictory) {
    _isFinished = true;
    BattleAnalytics::SendFunnelStep(Kernel(), "08_battle_finish");
    Log.Info("BATTLE FINISHED: {}", Verdict(isVictory));
    ReportResult(isVictory, "normal");
    ReturnToLobby();
}

void BattleService::LeaveBattle() {
    // Tests and marks in one step, so neither a second call nor one after FinishBattle reports
    // another result.
    if (std::exchange(_isFinished, true)) {
        return;
    }
    Log.Info("BATTLE LEAVED!");
    ReportResult(false, "leave");
    BattleAnalytics::SendFunnelStep(Kernel(), "07_wave_finish");
    BattleAnalytics::SendFunnelStep(Kernel(), "08_battle_finish");
    ReturnToLobby();
}

// The saved result takes the wave from 0 and the analytics take it from 1: a battle that ends in
// its third wave gives 2 and 3. Without a GameResultsService only the analytics are sent.
void BattleService::ReportResult(bool isVictory, const std::string& endType) {
    const auto game = BattleAnalytics::RequireGame(Kernel());
    if (auto* results = Kernel().TryLocate<GameResultsService>()) {
        Forget(results->SaveGameResults(Kernel().RequireProperty<ReactivePlayer>()->Level(), Wave(), game.GameId,
                                        game.GameMode, isVictory, game.Opponents, endType, true));
    }
    AnalyticsUtils::TrackBattleFinish(game.GameId, isVictory, endType, Wave() + 1);
}

void BattleService::ReturnToLobby() {
    // Its items must go while their views still listen: once the scene is being taken down, they no longer hear.
    if (const auto presenter = std::move(_abilitiesHudPresenter)) {
        presenter->Dispose();
    }
    Kernel().Locate<BattleDefinitionService>().LeaveBattle();
    // A battle scene that runs alone has no lobby behind it.
    if (Kernel().TryLocate<GameResultsService>()) {
        Forget(Kernel().Locate<ISceneService>().SwitchScene(SceneDefinition::Meta));
    }
}

}  // namespace Korvath::App
