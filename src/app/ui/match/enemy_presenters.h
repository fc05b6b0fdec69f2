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
    /// A funnel that is given sends its start step.
    MatchEnemyScreenPresenter(Bindings::IViewModel& viewModel, const Battle::BattleDefinition::Wave& wave,
                              const IBattleCatalogService& catalog, AnalyticsFunnel* funnel = nullptr);
};

/// Writes the keys of "ui/models/enemy_block": one wave's power and robots, whose details open at a tap. A battle
/// without waves leaves it empty.
class EnemyBlockPresenter final : public ReactivePresenter {
public:
    EnemyBlockPresenter(IKernel& kernel, Bindings::IViewModel& viewModel, int wave);

private:
    void OnShowRobotInfo(const std::string& robotId, int level);

    IKernel& _kernel;
};

}  // namespace Korvath::App
