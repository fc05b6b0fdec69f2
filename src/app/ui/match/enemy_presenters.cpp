#include "app/ui/match/enemy_presenters.h"

#include "app/analytics/analytics_funnel.h"
#include "app/match/battle_catalog.h"
#include "app/match/battle_parameters.h"
#include "app/ui/base/popups.h"
#include "app/ui/robots/robot_tiles.h"

namespace Korvath::App {

using Battle::BattleDefinition;
using Bindings::IViewModel;

MatchEnemyScreenPresenter::MatchEnemyScreenPresenter(IViewModel& viewModel, const BattleDefinition::Wave& wave,
                                                     const IBattleCatalogService& catalog, AnalyticsFunnel* funnel) {
    GetInteger(viewModel, "enemy/level")->SetValue(wave.enemyLevel);
    GetString(viewModel, "enemy/name")->SetValue(wave.enemyName);
    ItemList(viewModel, "enemy/robots", Lifetime())
        .ShowShared(wave.enemyRobots, [&](const BattleDefinition::Robot& robot, std::shared_ptr<IViewModel> item) {
            Lifetime().Retain(std::make_shared<RobotItemPresenter>(
                std::move(item), catalog.GetRobotDefinition(robot.id), robot.moduleAbilities, robot.level));
        });
    if (funnel) {
        funnel->SendStartStep(false);
    }
}

EnemyBlockPresenter::EnemyBlockPresenter(IKernel& kernel, IViewModel& viewModel, int wave) : _kernel(kernel) {
    const auto& catalog = kernel.Locate<IBattleCatalogService>();
    const auto& waves = kernel.Locate<IBattleParametersService>().BattleDefinition().enemyWaves;
    if (waves.empty()) {
        return;
    }
    const auto& robots = waves.at(wave).enemyRobots;
    GetInteger(viewModel, "enemy/total-power")->SetValue(catalog.GetTotalPower(robots));
    ItemList(viewModel, "enemy/items", Lifetime())
        .ShowShared(robots, [&](const BattleDefinition::Robot& robot, const std::shared_ptr<IViewModel>& item) {
            Lifetime()
                .Retain(std::make_shared<RobotItemPresenter>(item, catalog.GetRobotDefinition(robot.id), robot.level))
                .Retain(GetEvent(*item, RobotItemPresenter::OnClickKey),
                        [this, id = robot.id, level = robot.level] { OnShowRobotInfo(id, level); });
        });
}

void EnemyBlockPresenter::OnShowRobotInfo(const std::string& robotId, int level) {
    _kernel.Locate<IPopupService>().Show(
        {PopupDefinition::RobotInfo, {{"robot-blueprint-id", robotId}, {"robot-level", level}}});
}

}  // namespace Korvath::App
