#pragma once

#include "app/ui/base/reactive_presenter.h"
#include "battle/definitions/battle_definition.h"
#include "bindings/view_model.h"

namespace Korvath::App {

class AnalyticsFunnel;
class IBattleCatalogService;
class IKernel;

/// Writes the keys of "ui/models/enemy_squad": one wave's commander and robots.
class MatchEnemyScreenPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId EnemyLevelProperty{"enemy/level"};
        static inline const Bindings::NameId EnemyNameProperty{"enemy/name"};
        static inline const Bindings::NameId EnemyRobotsProperty{"enemy/robots"};
    };

    /// A funnel that is given sends its start step.
    MatchEnemyScreenPresenter(Bindings::IViewModel& viewModel, const Battle::BattleDefinition::Wave& wave,
                              const IBattleCatalogService& catalog, AnalyticsFunnel* funnel = nullptr);

private:
    void FillData();
    void FillRobotsList();

    Bindings::IViewModel& _viewModel;
    Battle::BattleDefinition::Wave _wave;
    const IBattleCatalogService& _battleCatalogService;
};

/// Writes the keys of "ui/models/enemy_block": one wave's power and robots, whose details open at a tap. A battle
/// without waves leaves it empty.
class EnemyBlockPresenter final : public ReactivePresenter {
public:
    static inline const Bindings::NameId TotalPowerId{"enemy/total-power"};
    static inline const Bindings::NameId ItemsId{"enemy/items"};

    EnemyBlockPresenter(IKernel& kernel, Bindings::IViewModel& viewModel, int wave);

private:
    void FillPower(Bindings::IViewModel& viewModel);
    void FillItems(Bindings::IViewModel& viewModel);
    void OnShowRobotInfo(const std::string& robotId, int level);

    IKernel& _kernel;
    const IBattleCatalogService& _battleCatalogService;
    std::vector<Battle::BattleDefinition::Robot> _robots;
};

}  // namespace Korvath::App
