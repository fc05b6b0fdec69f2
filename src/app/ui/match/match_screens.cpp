/*
 * Drives the screens around a match. Choosing a mode starts a search, and a found game is stored
 * before a squad screen opens for it; from the Skirmish squad screen the formation is sent and the
 * battle scene loaded. The remaining screens show the enemy from within the battle and the rewards
 * after it. Screens mostly wire view-model events and hand the display to presenters tied to their
 * own lifetime. State passes between them through kernel services and properties, not through
 * direct references, so services must be filled before the next screen attaches.
 */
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
#include "engine/waits.h"
#include "platform/text.h"

namespace Korvath::App {

using Bindings::IViewModel;
using GameModel::GameMode;

void SelectModeScreen::OnAttached() {
    _matchmakingService = &Kernel().Locate<MatchmakingService>();
    _battleDefinitionService = &Kernel().Locate<BattleDefinitionService>();
    On(Properties::GoBackProperty, [this] { GoBack(); });
    On(Properties::GoHomeProperty, [this] { GoHome(); });
    On(Properties::OnInfoClickProperty, [this] { OnInfoClick(); });
    Present<ServerStatusPresenter>(Kernel(), Model());
    // Runs when the screen's lifetime ends. The flag keeps it from cancelling when no search is
    // under way.
    Lifetime().Retain([this] {
        if (_isSearching) {
            _matchmakingService->CancelFindGameAsync();
        }
    });
    Fill();
}

void SelectModeScreen::Fill() {
    ItemList(Model(), Properties::ModesProperty, Lifetime())
        .ShowShared(_modes, [this](GameMode mode, std::shared_ptr<IViewModel> item) {
            GetString(*item, Properties::ModeIdProperty)->SetValue(Text::ToLower(NameOf(mode)));
            // The mode and the item are captured by value, so the item's view model stays alive
            // for as long as the handler does.
            Lifetime().Retain(GetEvent(*item, Properties::ModeOnClickProperty),
                              [=, this] { Tasks().Run(OnElementClick(mode, item)); });
        });
}

void SelectModeScreen::GoBack() {
    Forget(Screens().ShowPrevious());
}

void SelectModeScreen::GoHome() {
    Forget(Screens().ShowDefault());
}

void SelectModeScreen::OnInfoClick() {
    Kernel().Locate<IPopupService>().ShowUniversalDescriptionPopup(ModesInfoHeaderLocKey, ModesInfoMainTextLocKey,
                                                                   true);
}

Task<> SelectModeScreen::OnElementClick(GameMode mode, std::shared_ptr<IViewModel> item) {
    // Busy is one flag for the whole screen, so while a search runs a tap on another mode is
    // dropped as well, not just a repeated tap on the same one.
    if (GetBoolean(Model(), Properties::Busy)->Value()) {
        co_return;
    }
    SetItemIsDisabled(*item, true);
    // Runs however the coroutine ends: game found, none found, or an exception. The screen may be
    // gone by then, and SetItemIsDisabled touches its model, hence the IsAlive check.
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
    // Set around the await alone, so that leaving the screen during the search cancels it, while
    // leaving after a result has arrived does not.
    _isSearching = true;
    auto game = co_await _matchmakingService->FindGameAsync(mode);
    _isSearching = false;
    funnels.SendIfOpen(Funnels::Matchmaking, "04_game_found");
    // Finding no game is an ordinary outcome: the player stays on this screen and OnElementClick
    // enables the mode again.
    if (!game) {
        Trace("SelectModeScreen").Warning("Can't find game for mode {}", NameOf(mode));
        co_return;
    }
    // The game is stored before the next screen opens, because MatchSelectRobotsScreen looks for a
    // game definition as it attaches and throws without one.
    _battleDefinitionService->UpdateBattleDefinition(std::move(*game));
    Forget(Screens().ShowScreen(mode == GameMode::Skirmish ? ScreenDefinition::MatchSelectRobots
                                                           : ScreenDefinition::SelectRobot));
}

// Changes the item's own flag and the screen-wide Busy together, so the two must not be set
// separately elsewhere.
void SelectModeScreen::SetItemIsDisabled(const IViewModel& item, bool isDisabled) {
    GetBoolean(item, Properties::ModeIsDisabledProperty)->SetValue(isDisabled);
    GetBoolean(Model(), Properties::Busy)->SetValue(isDisabled);
}

void MatchSelectRobotsScreen::OnAttached() {
    const auto* game = Kernel().FindProperty<GameModel::KvtBattleDefinition>();
    if (!game) {
        throw InvalidOperationException("No game has been found to pick a squad for.");
    }
    auto& parameters = Kernel().Locate<BattleParametersService>();
    // Comes before the presenters are made, since they read the waves and the player's slots from
    // the battle definition.
    parameters.FillBattleDefinition();
    _mode = static_cast<GameMode>(game->GameMode);
    _funnel = &Kernel().Locate<AnalyticsFunnelService>().CreateFunnel(Funnels::PlayerBattle, "01_go_to_enemy_view");
    // Attached before the enemy presenter below is given the funnel, as that presenter sends the
    // start step in its constructor.
    _funnel->AddCustomProperty("battle_id", std::string(game->GameId));

    On(Properties::GoBackProperty, [this] { GoBack(); });
    On(Properties::GoHomeProperty, [this] { GoHome(); });
    // GoBattle is static and receives the kernel and a reference to the screen instead of this,
    // because it may still be running after the screen has closed.
    On(Properties::GoBattleProperty, [this] {
        HangarUtils::RunCommand(Kernel(), GoBattle(&Kernel(), Engine::Ref(this)), nullptr,
                                HangarUtils::LostLink::OnTheView);
    });
    On(Properties::OnEnemyInfoClickProperty, [this] { OnEnemyClick(); });
    On(Properties::OnModeInfoClickProperty, [this] { OnModeInfoClick(); });
    On(Properties::OnHideEnemyClickProperty, [this] { OnHideEnemyClick(); });

    Present<ServerStatusPresenter>(Kernel(), Model());
    Present<MatchSelectRobotsScreenPresenter>(Kernel(), Model(), 0);
    Present<MatchEnemyScreenPresenter>(Model(), parameters.BattleDefinition().enemyWaves.at(0),
                                       Kernel().Locate<IBattleCatalogService>(), _funnel);
    SetEnemyIsVisible(true);
}

void MatchSelectRobotsScreen::GoBack() {
    Forget(Screens().ShowPrevious());
}

void MatchSelectRobotsScreen::GoHome() {
    Forget(Screens().ShowDefault());
}

void MatchSelectRobotsScreen::SetEnemyIsVisible(bool isVisible) {
    GetBoolean(Model(), Properties::ShowEnemyProperty)->SetValue(isVisible);
    // The visibility test comes first, so showing the enemy leaves the flag untouched. The first
    // hide clears it and sends the step; later hides on the same screen send nothing.
    if (!isVisible && std::exchange(_robotFirstLookAnalytics, false)) {
        Kernel().Locate<AnalyticsFunnelService>().SendIfOpen(Funnels::PlayerBattle, "02_go_to_choose-squad");
    }
}

void MatchSelectRobotsScreen::OnModeInfoClick() {
    const auto mode = Text::ToLower(NameOf(_mode));
    Kernel().Locate<IPopupService>().ShowUniversalDescriptionPopup(fmt::format(ModeNamePattern, mode),
                                                                   fmt::format(ModeDescPattern, mode), true);
}

Task<> MatchSelectRobotsScreen::GoBattle(IKernel* kernel, Engine::Ref<MatchSelectRobotsScreen> screen) {
    auto& metaBattle = kernel->Locate<MetaBattleService>();
    // The two updates are awaited one after the other, so the scene switches after both have
    // completed, and an exception from either one prevents the switch.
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
    // Required, because OnAttached dereferences this reference without testing it.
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
    // The mode is optional here: without a game definition its key is left unwritten, whereas
    // MatchSelectRobotsScreen refuses to open.
    if (const auto* game = Kernel().FindProperty<GameModel::KvtBattleDefinition>()) {
        GetString(Model(), Properties::ModeProperty)
            ->SetValue(Text::ToLower(NameOf(static_cast<GameMode>(game->GameMode))));
    }
    On(Properties::GoNextProperty, [this] { OnOkClick(); });
    On(Properties::GoHomeProperty, [this] { GoHome(); });
    // No funnel is passed, so looking at the enemy from inside the battle does not send a start
    // step.
    Present<MatchEnemyScreenPresenter>(Model(), wave, Kernel().Locate<IBattleCatalogService>());
}

void BattleEnemyScreen::OnOkClick() {
    Forget(Screens().ShowPrevious());
}

void BattleEnemyScreen::GoHome() {
    Kernel().Locate<IPopupService>().Show(PopupDefinition::LeaveBattle);
}

void PostCombatScreen::OnAttached() {
    _canContinue = false;
    GetBoolean(Model(), Properties::CanContinueProperty)->SetValue(false);
    On(Properties::GoHomeProperty, [this] { GoHome(); });
    Present<PlayerInfoPresenter>(Model()).Fill(Kernel().RequireProperty<ReactiveCatalog>()->Catalog(),
                                               *Kernel().RequireProperty<ReactivePlayer>());
    auto& results = Kernel().Locate<GameResultsService>();
    // value() needs a summary to be present, so a result must have been accepted before this
    // screen opens. FillRewards reads it by reference, which is why it is cleared afterwards and
    // not before.
    FillRewards(results.Summary.value());
    results.ClearSummary();
    Tasks().Run(LetContinue());
}

// Waits 500 ms of real time, then opens both gates: the key tells the view, and the flag is what
// GoHome checks.
Task<> PostCombatScreen::LetContinue() {
    co_await Engine::DelayRealtime(TimeSpan::FromMilliseconds(ContinueDelay));
    _canContinue = true;
    GetBoolean(Model(), Properties::CanContinueProperty)->SetValue(true);
}

void PostCombatScreen::GoHome() {
    // A tap meant for the battle's last moments must not skip the result unseen.
    if (_canContinue) {
        Forget(Screens().ShowPrevious());
    }
}

// Silver below 1 gets no row, while rating and experience get one even at zero. Silver 0, Rating
// 12, Experience 30 and two known modules give four rows: rating, experience, module, module. The
// collection is notified once, after the last row is in.
void PostCombatScreen::FillRewards(const GameModel::GameResultSummary& summary) {
    GetBoolean(Model(), Properties::IsVictoryProperty)->SetValue(summary.IsVictory);
    const ItemList rewards(Model(), Properties::RewardsProperty, Lifetime());
    if (summary.Silver >= 1) {
        AddReward(*rewards, RewardType::Silver, summary.Silver);
    }
    AddReward(*rewards, RewardType::Rating, summary.Rating);
    AddReward(*rewards, RewardType::Experience, summary.Experience);
    AddContentReward(*rewards, RewardType::Module, summary.Modules);
    rewards->Notify();
}

// Writes the type both as a lower-case name and as its position in the enum, so a Rating row
// carries "rating" and 2. Reordering RewardType changes the numbers that the view receives.
void PostCombatScreen::AddReward(Bindings::IMutableCollection& collection, RewardType type, int amount) {
    Append(collection, amount, [type](int reward, IViewModel& item) {
        GetString(item, Properties::RewardTypeProperty)->SetValue(Text::ToLower(NameOf(type)));
        GetInteger(item, Properties::RewardTypeIntegerProperty)->SetValue(static_cast<int>(type));
        GetInteger(item, Properties::RewardAmountProperty)->SetValue(reward);
    });
}

// The ids are blueprint ids, and the row shows the ability id found through the catalog.
// Duplicates are not merged: the same id twice gives two rows.
void PostCombatScreen::AddContentReward(Bindings::IMutableCollection& collection, RewardType type,
                                        const std::vector<std::string>& ids) const {
    const auto& catalog = *Kernel().RequireProperty<ReactiveCatalog>();
    for (const auto& blueprintId : ids) {
        // The module is the player's all the same; a catalog that has dropped it only leaves it unshown.
        const auto* module = catalog.FindModuleBlueprint(blueprintId);
        if (!module) {
            continue;
        }
        Append(collection, Text::ToLower(module->AbilityId), [type](const std::string& abilityId, IViewModel& item) {
            GetString(item, Properties::RewardTypeProperty)->SetValue(Text::ToLower(NameOf(type)));
            GetInteger(item, Properties::RewardTypeIntegerProperty)->SetValue(static_cast<int>(type));
            // Each module has a row of its own, so the amount is fixed at 1.
            GetInteger(item, Properties::RewardAmountProperty)->SetValue(1);
            GetString(item, Properties::RewardIdProperty)->SetValue(abilityId);
        });
    }
}

}  // namespace Korvath::App
