/*
 * Turns an enemy wave into view-model keys, in two forms: a commander with a robot list, and a
 * block with total power and tappable robots. The first presenter is handed its wave, while the
 * second looks it up by index in the current battle definition. Both work from their own copy of
 * the data and tie their robot tiles to their lifetime.
 */
#include "app/ui/match/enemy_presenters.h"

#include "app/analytics/analytics_funnel.h"
#include "app/match/battle_catalog.h"
#include "app/match/battle_parameters.h"
#include "app/ui/base/popups.h"
#include "app/ui/popups/info_popups.h"
#include "app/ui/robots/robot_tiles.h"

namespace Korvath::App {

using Battle::BattleDefinition;
using Bindings::IViewModel;

// The wave is copied, but the view model and the catalog are held by reference and must outlive
// the presenter. The keys are filled before the funnel's start step goes out.
MatchEnemyScreenPresenter::MatchEnemyScreenPresenter(IViewModel& viewModel, const BattleDefinition::Wave& wave,
                                                     const IBattleCatalogService& catalog, AnalyticsFunnel* funnel)
    : _viewModel(viewModel), _wave(wave), _battleCatalogService(catalog) {
    FillData();
    if (funnel) {
        funnel->SendStartStep(false);
    }
}

void MatchEnemyScreenPresenter::FillData() {
    GetInteger(_viewModel, Properties::EnemyLevelProperty)->SetValue(_wave.enemyLevel);
    GetString(_viewModel, Properties::EnemyNameProperty)->SetValue(_wave.enemyName);
    FillRobotsList();
}

void MatchEnemyScreenPresenter::FillRobotsList() {
    ItemList(_viewModel, Properties::EnemyRobotsProperty, Lifetime())
        .ShowShared(_wave.enemyRobots, [&](const BattleDefinition::Robot& robot, std::shared_ptr<IViewModel> item) {
            // Retaining the tile's presenter keeps it alive as long as this one; nothing else here
            // holds it.
            Lifetime().Retain(std::make_shared<RobotItemPresenter>(std::move(item),
                                                                   _battleCatalogService.GetRobotDefinition(robot.id),
                                                                   robot.moduleAbilities, robot.level));
        });
}

EnemyBlockPresenter::EnemyBlockPresenter(IKernel& kernel, IViewModel& viewModel, int wave)
    : _kernel(kernel), _battleCatalogService(kernel.Locate<IBattleCatalogService>()) {
    const auto& waves = kernel.Locate<IBattleParametersService>().BattleDefinition().enemyWaves;
    if (waves.empty()) {
        return;
    }
    // With waves present, an index past the last one throws from at(). The copy has to be made
    // before the two fill calls, since both read _robots.
    _robots = waves.at(wave).enemyRobots;
    FillPower(viewModel);
    FillItems(viewModel);
}

void EnemyBlockPresenter::FillPower(IViewModel& viewModel) {
    GetInteger(viewModel, TotalPowerId)->SetValue(_battleCatalogService.GetTotalPower(_robots));
}

void EnemyBlockPresenter::FillItems(IViewModel& viewModel) {
    ItemList(viewModel, ItemsId, Lifetime())
        .ShowShared(_robots, [&](const BattleDefinition::Robot& robot, const std::shared_ptr<IViewModel>& item) {
            Lifetime()
                .Retain(std::make_shared<RobotItemPresenter>(item, _battleCatalogService.GetRobotDefinition(robot.id),
                                                             robot.level))
                .Retain(GetEvent(*item, RobotItemPresenter::Properties::OnClickProperty),
                        [this, id = robot.id, level = robot.level] { OnShowRobotInfo(id, level); });
        });
}

void EnemyBlockPresenter::OnShowRobotInfo(const std::string& robotId, int level) {
    _kernel.Locate<IPopupService>().Show(
        {PopupDefinition::RobotInfo,
         {{RobotInfoPopup::RobotBlueprintIdParamName, robotId}, {RobotInfoPopup::RobotLevelParamName, level}}});
}

}  // namespace Korvath::App
