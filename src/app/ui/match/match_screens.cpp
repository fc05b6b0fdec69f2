#include "app/ui/match/match_screens.h"

#include "app/analytics/analytics_funnel.h"
#include "app/content/scene_service.h"
#include "app/kernel/trace.h"
#include "app/match/battle_catalog.h"
#include "app/match/battle_parameters.h"
#include "app/match/matchmaking_service.h"
#include "app/match/meta_battle_service.h"
#include "app/meta/game_results_service.h"
#include "app/ui/base/popups.h"
#include "app/ui/hangar/hangar_utils.h"
#include "app/ui/home/player_presenters.h"
#include "app/ui/match/enemy_presenters.h"
#include "app/ui/match/squad_presenters.h"
#include "engine/scene/field.h"
#include "platform/text.h"

namespace Korvath::App {

using Bindings::IViewModel;
using GameModel::GameMode;

KORVATH_ENUM(BattleRewardType, Silver, Experience, Rating, Module);

namespace {

constexpr const char* GoHomeKey = "go-home";
constexpr const char* BusyKey = "busy";

}  // namespace

void SelectModeScreen::OnAttached() {
    On(CommonProperties::GoBackId, [this] { Forget(Screens().ShowPrevious()); });
    On(GoHomeKey, [this] { Forget(Screens().ShowDefault()); });
    On("on-info-click", [this] {
        Kernel().Locate<IPopupService>().ShowUniversalDescriptionPopup("skirmish/text/battlemodes",
                                                                       "skirmish/text/battlemodes/info", true);
    });
    ItemList(Model(), "modes", Lifetime()).ShowShared(_modes, [this](GameMode mode, std::shared_ptr<IViewModel> item) {
        GetString(*item, "mode/id")->SetValue(Text::ToLower(NameOf(mode)));
        Lifetime().Retain(GetEvent(*item, "mode/on-click"), [=, this] { Tasks().Run(OnElementClick(mode, item)); });
    });
}

Task<> SelectModeScreen::OnElementClick(GameMode mode, std::shared_ptr<IViewModel> item) {
    if (GetBoolean(Model(), BusyKey)->Value()) {
        co_return;
    }
    SetItemIsDisabled(*item, true);
    const ScopeExit searchOver([&] {
        if (IsAlive()) {
            SetItemIsDisabled(*item, false);
        }
    });
    co_await GotoBattle(mode);
}

Task<> SelectModeScreen::GotoBattle(GameMode mode) {
    auto& funnels = Kernel().Locate<AnalyticsFunnelService>();
    funnels.SendIfOpen(Funnels::Matchmaking, "02_go_to_matchmaking");
    funnels.SendIfOpen(Funnels::Matchmaking, "03_matchmaking_start");
    auto game = co_await Kernel().Locate<MatchmakingService>().FindGameAsync(mode);
    funnels.SendIfOpen(Funnels::Matchmaking, "04_game_found");
    if (!game) {
        Trace("SelectModeScreen").Warning("Can't find game for mode {}", NameOf(mode));
        co_return;
    }
    Kernel().Locate<BattleDefinitionService>().UpdateBattleDefinition(std::move(*game));
    Forget(Screens().ShowScreen(mode == GameMode::Skirmish ? ScreenDefinition::MatchSelectRobots
                                                           : ScreenDefinition::SelectRobot));
}

void SelectModeScreen::SetItemIsDisabled(const IViewModel& item, bool isDisabled) {
    GetBoolean(item, "mode/is-disabled")->SetValue(isDisabled);
    GetBoolean(Model(), BusyKey)->SetValue(isDisabled);
}

void MatchSelectRobotsScreen::OnAttached() {
    const auto* game = Kernel().FindProperty<GameModel::KvtBattleDefinition>();
    if (!game) {
        throw InvalidOperationException("No game has been found to pick a squad for.");
    }
    auto& parameters = Kernel().Locate<BattleParametersService>();
    parameters.FillBattleDefinition();
    _mode = static_cast<GameMode>(game->GameMode);
    auto& funnel = Kernel().Locate<AnalyticsFunnelService>().CreateFunnel(Funnels::PlayerBattle, "01_go_to_enemy_view");
    funnel.AddCustomProperty("battle_id", std::string(game->GameId));

    On(CommonProperties::GoBackId, [this] { Forget(Screens().ShowPrevious()); });
    On(GoHomeKey, [this] { Forget(Screens().ShowDefault()); });
    On("go-battle", [this] { HangarUtils::RunCommand(Kernel(), GoBattle(&Kernel(), Engine::Ref(this))); });
    On("on-enemy-info-click", [this] { SetEnemyIsVisible(true); });
    On("on-mode-info-click", [this] { OnModeInfoClick(); });
    On("on-hide-enemy-click", [this] { SetEnemyIsVisible(false); });

    Present<MatchSelectRobotsScreenPresenter>(Kernel(), Model(), 0);
    Present<MatchEnemyScreenPresenter>(Model(), parameters.BattleDefinition().enemyWaves.at(0),
                                       Kernel().Locate<IBattleCatalogService>(), &funnel);
    SetEnemyIsVisible(true);
}

void MatchSelectRobotsScreen::SetEnemyIsVisible(bool isVisible) {
    GetBoolean(Model(), "show-enemy")->SetValue(isVisible);
    if (!isVisible && std::exchange(_robotFirstLookAnalytics, false)) {
        Kernel().Locate<AnalyticsFunnelService>().SendIfOpen(Funnels::PlayerBattle, "02_go_to_choose-squad");
    }
}

void MatchSelectRobotsScreen::OnModeInfoClick() {
    const auto mode = Text::ToLower(NameOf(_mode));
    Kernel().Locate<IPopupService>().ShowUniversalDescriptionPopup("lobby/text/" + mode, mode + "/text/info", true);
}

Task<> MatchSelectRobotsScreen::GoBattle(IKernel* kernel, Engine::Ref<MatchSelectRobotsScreen> screen) {
    auto& metaBattle = kernel->Locate<MetaBattleService>();
    co_await metaBattle.UpdateBattleFormation();
    co_await metaBattle.UpdateBattleProgress(0);
    if (!screen) {
        co_return;
    }
    Forget(kernel->Locate<ISceneService>().SwitchScene(SceneDefinition::Battle));
    kernel->Locate<AnalyticsFunnelService>().SendIfOpen(Funnels::PlayerBattle, "03_go_to_formation");
}

void SelectRobotScreen::Read(Engine::Field& data) {
    AbstractScreen::Read(data);
    data.Require("enemyBlockViewModel", _enemyBlockViewModel);
}

void SelectRobotScreen::OnAttached() {
    auto& parameters = Kernel().Locate<BattleParametersService>();
    parameters.FillBattleDefinition();
    Present<SelectRobotScreenPresenter>(Kernel(), Model(), 0);
    Present<EnemyBlockPresenter>(Kernel(), *_enemyBlockViewModel, parameters.Wave());
}

void BattleEnemyScreen::OnAttached() {
    const auto& wave = Kernel().Locate<IBattleParametersService>().BattleDefinition().enemyWaves.at(0);
    if (const auto* game = Kernel().FindProperty<GameModel::KvtBattleDefinition>()) {
        GetString(Model(), "mode")->SetValue(Text::ToLower(NameOf(static_cast<GameMode>(game->GameMode))));
    }
    On("on-ok-click", [this] { Forget(Screens().ShowPrevious()); });
    On(GoHomeKey, [this] { Kernel().Locate<IPopupService>().Show(PopupDefinition::LeaveBattle); });
    Present<MatchEnemyScreenPresenter>(Model(), wave, Kernel().Locate<IBattleCatalogService>());
}

void PostCombatScreen::OnAttached() {
    On(GoHomeKey, [this] { Forget(Screens().ShowPrevious()); });
    Present<PlayerInfoPresenter>(Model()).Fill(Kernel().RequireProperty<ReactiveCatalog>()->Catalog(),
                                               *Kernel().RequireProperty<ReactivePlayer>());
    auto& results = Kernel().Locate<GameResultsService>();
    FillRewards(results.Summary.value());
    results.ClearSummary();
}

void PostCombatScreen::FillRewards(const GameModel::GameResultSummary& summary) {
    using enum BattleRewardType;
    GetBoolean(Model(), "result/is-victory")->SetValue(summary.IsVictory);

    std::vector<std::pair<BattleRewardType, int>> rewards{{Rating, summary.Rating}, {Experience, summary.Experience}};
    if (summary.Silver >= 1) {
        rewards.emplace(rewards.begin(), Silver, summary.Silver);
    }
    ItemList(Model(), "rewards", Lifetime()).Show(rewards, [](const auto& reward, IViewModel& item) {
        GetString(item, "reward/type")->SetValue(Text::ToLower(NameOf(reward.first)));
        GetInteger(item, "reward/type-int")->SetValue(static_cast<int>(reward.first));
        GetInteger(item, "reward/amount")->SetValue(reward.second);
    });
}

}  // namespace Korvath::App
