#pragma once

#include <memory>
#include <optional>

#include "app/battle/flow/battle_phase.h"
#include "app/kernel/storey.h"

namespace Korvath::Battle {
class AbilitiesFactory;
}

namespace Korvath::Ecs {
class World;
}

namespace Korvath::App {

class AbilitiesHudPresenter;
class AbilityScriptProvider;
class BattleRobotStateStorage;
class BattleStateService;
class HudView;
class IBattleParametersService;
class SpawnZone;

/// Runs the battle's waves, each from the choice of robots to its result, and hands the outcome over to the lobby.
/// Dispose it before its world.
class BattleService final : public Storey, public IBattlePhaseChangedListener, public IDisposable {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.BattleService";

    BattleService(Ecs::World& world, HudView& hudView, AbilityScriptProvider& abilityScriptProvider);
    ~BattleService() override;

    /// Before the mount.
    void SetFactories(Battle::AbilitiesFactory& abilitiesFactory) { _abilitiesFactory = &abilitiesFactory; }

    /// From 0.
    [[nodiscard]] int Wave() const;
    /// From the confirmation of a formation until the next arrangement.
    [[nodiscard]] bool IsWorldReady() const { return _isWorldReady; }
    /// Seconds. It goes on falling after the wave has ended.
    [[nodiscard]] float TimeLeft() const { return _timeLeft; }
    [[nodiscard]] const App::BattleRobotStateStorage& BattleRobotStateStorage() const;
    [[nodiscard]] Ecs::World& World() const { return _world; }

    void OnBattlePhaseChanged(BattlePhase phase) override;
    void OnFixedStep();
    void OnLateUpdate();

    void Pause();
    void Unpause();

    // A battle has one result: once it is finished or left, these two do nothing.
    /// Finishes the battle unless a wave was won that is not the last.
    void GoToNextWave();
    void LeaveBattle();

    void Dispose() override;

private:
    /// What lasts from the mount to the disposal.
    struct Crew;

    Task<> OnMountAsync(CancellationToken token) override;
    Task<> FillAbilitiesMap();

    void StartArrangement();
    Task<> CheckArrangementSteps();
    [[nodiscard]] const SpawnZone& CurrentZone() const;
    void Spawn();
    void EndArrangement();
    void CreateWaveData();
    void TakePositionsFromViews();

    void StartWave();
    void EndWave(bool isVictory);
    void FinishBattle(bool isVictory);
    void ReportResult(bool isVictory, const std::string& endType);
    void ReturnToLobby();

    Ecs::World& _world;
    Engine::Ref<HudView> _hudView;
    AbilityScriptProvider& _abilityScriptProvider;
    Battle::AbilitiesFactory* _abilitiesFactory = nullptr;

    Engine::Ref<IBattlePhaseController> _phaseController;
    IBattleParametersService* _battleParametersService = nullptr;
    BattleStateService* _battleStateService = nullptr;

    std::unique_ptr<Crew> _crew;
    /// Only during an arrangement, from the spawn on.
    std::unique_ptr<AbilitiesHudPresenter> _abilitiesHudPresenter;
    Subscription _battleStateSubscription;

    /// True for a victory; nothing until the current wave has ended.
    std::optional<bool> _waveFinishResult;
    float _waveMaxDuration = 0;
    int _maxWavesCount = 0;
    float _timeLeft = 0;
    bool _isWorldReady = false;
    bool _isFinished = false;
};

}  // namespace Korvath::App
