#pragma once

#include "app/ui/base/screens.h"
#include "game_model/battle/battle_records.h"

namespace Korvath::GameModel {
struct GameResultSummary;
}

// The way through a match: choose a mode, look at the enemy and pick a squad, and afterwards see the reward.
namespace Korvath::App {

class SelectModeScreen final : public AbstractScreen {
    void OnAttached() override;
    Task<> OnElementClick(GameModel::GameMode mode, std::shared_ptr<Bindings::IViewModel> item);
    Task<> GotoBattle(GameModel::GameMode mode);
    void SetItemIsDisabled(const Bindings::IViewModel& item, bool isDisabled);

    std::vector<GameModel::GameMode> _modes{GameModel::GameMode::Skirmish};
};

/// Before a Skirmish. It opens on the enemy's squad.
class MatchSelectRobotsScreen final : public AbstractScreen {
    void OnAttached() override;
    void SetEnemyIsVisible(bool isVisible);
    void OnModeInfoClick();
    /// The squad is sent even if the screen is left meanwhile, but then the battle does not start.
    static Task<> GoBattle(IKernel* kernel, Engine::Ref<MatchSelectRobotsScreen> screen);

    GameModel::GameMode _mode{};
    bool _robotFirstLookAnalytics = true;
};

/// Before a battle of any other mode.
class SelectRobotScreen final : public AbstractScreen {
public:
    void Read(Engine::Field& data) override;

private:
    void OnAttached() override;

    Engine::Ref<Bindings::ViewModel> _enemyBlockViewModel;
};

/// The enemy's first wave, seen from inside the battle.
class BattleEnemyScreen final : public AbstractScreen {
    void OnAttached() override;
};

/// Shows the summary of the last accepted result, and uses it up.
class PostCombatScreen final : public AbstractScreen {
    void OnAttached() override;
    void FillRewards(const GameModel::GameResultSummary& summary);
};

}  // namespace Korvath::App
