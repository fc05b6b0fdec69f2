#pragma once

#include "app/battle/log/battle_log_presenter.h"
#include "app/battle/views/presentation_system.h"

namespace Korvath::Battle {
class IAbilityInfoProvider;
}

namespace Korvath::App {

class IBattleCatalogService;
class IKernel;

/// Turns the battle's events into lines of the log. No loop has it; its place is just before the presentation's
/// clean-up, which forgets those events.
class BattleLogSystem final : public PresentationSystem {
public:
    BattleLogSystem(const Bindings::IViewModel& viewModel, const IKernel& kernel,
                    const Battle::IAbilityInfoProvider& abilityNames);

private:
    using Robot = BattleLogPresenter::Robot;

    void Initialize() override;
    void Terminate() override { _presenter.Dispose(); }
    void Execute() override;

    template <typename Event, typename Push>
    void ForEachEvent(Ecs::Group& group, Push push) const;
    template <typename Event>
    void LogEffects(Ecs::Group& group, void (BattleLogPresenter::*push)(const Robot&, std::string_view));
    void LogAbilities(const Ecs::Group& group, void (BattleLogPresenter::*push)(const Robot&, std::string_view));
    /// Of a robot or of an ability's owner; "unknown" for anything else.
    [[nodiscard]] Robot RobotOf(Ecs::Entity entity) const;

    const IBattleCatalogService& _catalogService;
    const Battle::IAbilityInfoProvider& _abilityNames;
    BattleLogPresenter _presenter;

    Ecs::Group* _damaged = nullptr;
    Ecs::Group* _missed = nullptr;
    Ecs::Group* _effectsAdded = nullptr;
    Ecs::Group* _effectsRemoved = nullptr;
    Ecs::Group* _effectsResisted = nullptr;
    Ecs::Group* _abilitiesStarted = nullptr;
    Ecs::Group* _abilitiesStopped = nullptr;
    Ecs::Group* _healed = nullptr;
};

}  // namespace Korvath::App
