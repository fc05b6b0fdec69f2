/*
 * Drives two screens that come before a wave: one for choosing robots from the squad, one for
 * arranging them and starting. The first turns squad slots into tiles, collects the chosen slot
 * numbers and hands them to the battle parameters. The second shows the names, levels and power of
 * both sides, reports to the server if there is one, and only then confirms the formation. Both
 * read the current wave and battle definition from the battle parameters service.
 */
#include "app/battle/screens/battle_screens.h"

#include "app/analytics/analytics_funnel.h"
#include "app/battle/flow/battle_analytics.h"
#include "app/battle/flow/battle_service.h"
#include "app/battle/spawning/robot_state_storage.h"
#include "app/match/battle_catalog.h"
#include "app/match/battle_parameters.h"
#include "app/match/meta_battle_service.h"
#include "app/meta/reactive_models.h"
#include "app/ui/base/item_list.h"
#include "app/ui/base/popups.h"
#include "app/ui/match/enemy_presenters.h"
#include "app/ui/popups/info_popups.h"
#include "app/ui/robots/robot_tiles.h"

namespace Korvath::App {

using Bindings::IViewModel;

SelectRobotPopupItemPresenter::SelectRobotPopupItemPresenter(std::shared_ptr<IViewModel> item, HangarRobotPtr robot)
    : _viewModel(std::move(item)) {
    // The inner presenter fills the ordinary robot tile on the same view model. The pointer is
    // copied, not moved, because the setters below still need it.
    Lifetime().Retain(std::make_shared<RobotItemPresenter>(_viewModel, std::move(robot)));
}

void SelectRobotPopupItemPresenter::SetDurability(float current, float max) {
    GetFloat(*_viewModel, DurabilityCurrentId)->SetValue(current);
    GetFloat(*_viewModel, DurabilityMaxId)->SetValue(max);
    // 30 of 120 gives 0.25. A maximum of 0 gives 0 and avoids a division by zero.
    GetFloat(*_viewModel, DurabilityRationId)->SetValue(max > 0 ? current / max : 0);
    // Follows from the durability, so a later call with a positive value marks the robot alive
    // again.
    SetIsDead(current <= 0);
}

void SelectRobotPopupItemPresenter::SetIsSelected(bool isSelected) {
    GetBoolean(*_viewModel, IsSelectedId)->SetValue(isSelected);
}

void SelectRobotPopupItemPresenter::SetIsDead(bool isDead) {
    GetBoolean(*_viewModel, IsDeadId)->SetValue(isDead);
}

void SelectRobotBattleScreen::Read(Engine::Field& data) {
    AbstractScreen::Read(data);
    // Required, because `OnAttached` dereferences the panel's view model without a check.
    data.Require("enemyPanelViewModel", _enemyPanelViewModel);
}

void SelectRobotBattleScreen::OnAttached() {
    // These pointers are set before anything below runs, as `Fill` and `ShowReadiness` use them
    // unchecked.
    _battleParametersService = &Kernel().Locate<BattleParametersService>();
    _hangarStorage = &Kernel().Locate<HangarStorage>();
    _robotStageStorage = &Kernel().Locate<BattleService>().BattleRobotStateStorage();
    _battleCatalogService = &Kernel().Locate<IBattleCatalogService>();
    On(Properties::CloseId, [this] { Close(); });
    On(Properties::SelectId, [this] { FillRobotsToSpawn(); });
    On(Properties::EnemyOnShowId, [this] { ToggleEnemyPanel(); });
    // The panel is filled once for the current wave; opening and closing it later only flips a
    // flag.
    Present<EnemyBlockPresenter>(Kernel(), *_enemyPanelViewModel, Kernel().Locate<IBattleParametersService>().Wave());
    // Nothing is chosen yet, so this sets the button to not ready.
    ShowReadiness();
    Fill();
}

void SelectRobotBattleScreen::Fill() {
    // The candidates must exist before the list is shown, since each tile is built from one.
    CreateList();
    ItemList(Model(), Properties::ItemsId, Lifetime())
        .ShowShared(_robotModels, [this](const auto& candidate, const auto& item) { FillItem(candidate, item); });
}

// Keeps the original slot number with each robot, because a robot missing from the hangar leaves a
// gap. If slot 1 of four is missing, the candidates have slots 0, 2 and 3, and their positions in
// the list no longer equal their slots.
void SelectRobotBattleScreen::CreateList() {
    const auto& squad = _battleParametersService->BattleDefinition().playerRobots;
    _robotModels.clear();
    for (int slot = 0; slot < std::ssize(squad); ++slot) {
        if (auto robot = _hangarStorage->FindRobot(squad[slot].id)) {
            _robotModels.push_back({slot, squad[slot].level, std::move(robot)});
        }
    }
}

void SelectRobotBattleScreen::FillItem(const Candidate& candidate, const std::shared_ptr<IViewModel>& item) {
    const auto& id = candidate.Robot->BlueprintId();
    auto& presenter = Present<SelectRobotPopupItemPresenter>(item, candidate.Robot);
    Lifetime()
        .Retain(GetEvent(*item, RobotItemPresenter::Properties::OnClickProperty),
                [this, slot = candidate.Slot, &presenter] { OnElementClick(slot, presenter); })
        .Retain(GetEvent(*item, RobotItemPresenter::Properties::OnLongTapProperty),
                [this, id, level = candidate.Level] { OnShowRobotInfo(id, level); });

    const float full = _battleCatalogService->GetRobotDefinition(id).GetDurability(candidate.Level);
    // Empty when nothing is stored for the robot, which then counts as undamaged. With a full
    // value of 500, no entry shows 500 of 500, while a stored 0 shows the robot as dead.
    const auto left = _robotStageStorage->GetDurability(id);
    presenter.SetDurability(left.value_or(full), full);
    _itemPresenters.push_back(&presenter);
}

// The number of entries in `robotsToSpawn` sets how many robots may be chosen.
int SelectRobotBattleScreen::RobotsMaxAmount() const {
    return static_cast<int>(_battleParametersService->BattleDefinition().robotsToSpawn.size());
}

// Both ends are included: with a maximum of 3, one to three robots are ready and none is not.
bool SelectRobotBattleScreen::SelectionIsReady() const {
    const auto chosen = std::ssize(_selectedIndexes);
    return chosen >= RobotsMinAmount && chosen <= RobotsMaxAmount();
}

void SelectRobotBattleScreen::ShowReadiness() {
    GetBoolean(Model(), Properties::IsReadyId)->SetValue(SelectionIsReady());
}

// A click on a chosen robot removes it; otherwise it is added while there is room. With a maximum
// of 2 and slots 0 and 3 chosen, a click on 1 changes nothing. After a click on 0 leaves only 3, a
// click on 1 gives 3, 1.
void SelectRobotBattleScreen::OnElementClick(int slot, SelectRobotPopupItemPresenter& item) {
    if (std::erase(_selectedIndexes, slot) > 0) {
        item.SetIsSelected(false);
    } else if (std::ssize(_selectedIndexes) < RobotsMaxAmount()) {
        _selectedIndexes.push_back(slot);
        item.SetIsSelected(true);
    }
    ShowReadiness();
}

// Shows the robot at the level it has in the squad, which is the level its durability was worked
// out for.
void SelectRobotBattleScreen::OnShowRobotInfo(const std::string& robotId, int level) {
    Kernel().Locate<IPopupService>().Show(
        {PopupDefinition::RobotInfo,
         {{RobotInfoPopup::RobotBlueprintIdParamName, robotId}, {RobotInfoPopup::RobotLevelParamName, level}}});
}

void SelectRobotBattleScreen::ToggleEnemyPanel() {
    const auto isOpened = GetBoolean(Model(), Properties::EnemyIsOpenedId);
    isOpened->SetValue(!isOpened->Value());
}

void SelectRobotBattleScreen::FillRobotsToSpawn() {
    // Passes slots of the squad, not positions in the tile list, in the order of choosing.
    _battleParametersService->FillRobotsToSpawn(_selectedIndexes);
    Close();
}

void BattleFormationScreen::OnAttached() {
    On(Properties::GoToBattleId, [this] {
        // A second press while the server is still answering would send everything again.
        if (!std::exchange(_isStarting, true)) {
            Tasks().Run(GoToBattle());
        }
    });
    On(Properties::EnemyOnShowId, [this] { OnShowEnemy(); });
    FillOpponentsData();
}

void BattleFormationScreen::OnShowEnemy() {
    Forget(Screens().ShowScreen(ScreenDefinition::BattleEnemy));
}

void BattleFormationScreen::FillOpponentsData() {
    const auto& parameters = Kernel().Locate<IBattleParametersService>();
    const auto& catalog = Kernel().Locate<IBattleCatalogService>();
    const auto& battle = parameters.BattleDefinition();
    // Without a player property this side is left unfilled, while the enemy's side is filled
    // regardless.
    if (const auto* player = Kernel().FindProperty<ReactivePlayer>()) {
        GetString(Model(), Properties::PlayerNameProperty)->SetValue(player->Name());
        GetInteger(Model(), Properties::PlayerLevelProperty)->SetValue(player->Level());
        // Counts only the robots set to spawn, not the whole squad.
        GetInteger(Model(), Properties::PlayerPowerProperty)->SetValue(catalog.GetTotalPower(battle.robotsToSpawn));
    }
    // `at` throws if the wave index lies beyond the list, so the parameters must already point to
    // an existing wave.
    const auto& enemy = battle.enemyWaves.at(parameters.Wave());
    GetString(Model(), Properties::EnemyNameProperty)->SetValue(enemy.enemyName);
    GetInteger(Model(), Properties::EnemyLevelProperty)->SetValue(enemy.enemyLevel);
    GetInteger(Model(), Properties::EnemyPowerProperty)->SetValue(catalog.GetTotalPower(enemy.enemyRobots));
}

Task<> BattleFormationScreen::GoToBattle() {
    // Runs on every way out, including an exception from the server calls, so a failed attempt
    // leaves the button usable.
    const ScopeExit allowAnotherTry([this] { _isStarting = false; });
    auto waveId = BattleAnalytics::WaveId(Kernel());
    // There may be no funnel; the battle starts without the event then.
    if (auto* funnel = Kernel().Locate<AnalyticsFunnelService>().GetFunnel(Funnels::PlayerBattle)) {
        funnel->AddCustomProperty("wave_id", std::move(waveId));
        funnel->Send("05_go_to_wave_start");
    }
    // Without this service the wave starts with no server call. With it, the progress is sent only
    // after the formation update has finished, and an exception from either ends the method before
    // the formation is confirmed.
    if (auto* server = Kernel().TryLocate<MetaBattleService>()) {
        co_await server->UpdateBattleFormation();
        co_await server->UpdateBattleProgress(Kernel().Locate<IBattleParametersService>().Wave());
    }
    // Confirmed before the screen is left, and only once the server calls are done.
    Kernel().Locate<BattleFormationService>().SetBattleFormationConfirmed(true);
    Forget(Screens().ShowDefault());
}

}  // namespace Korvath::App
