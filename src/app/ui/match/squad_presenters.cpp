/*
 * Shows the player's robots beside the battle's squad slots and lets taps move robots in and out.
 * The slots themselves live in the battle parameters service: a tap changes them there, and
 * Refresh then rewrites the view from what the service holds. Hangar changes arrive by
 * subscription and update the existing tiles. The base class supplies the lists and the
 * refreshing, and the two derived presenters add their screens' own keys and commands. They must
 * call FillAll and FillSelected before a refresh has tiles to work on.
 */
#include "app/ui/match/squad_presenters.h"

#include "app/content/scene_service.h"
#include "app/match/battle_catalog.h"
#include "app/match/battle_parameters.h"
#include "app/match/matchmaking_service.h"
#include "app/match/meta_battle_service.h"
#include "app/ui/base/popups.h"
#include "app/ui/popups/info_popups.h"
#include "platform/text.h"

namespace Korvath::App {

using Bindings::IViewModel;

SquadPresenter::SquadPresenter(IKernel& kernel, IViewModel& viewModel, int waveNumber, Bindings::NameId powerKey)
    : _kernel(kernel),
      _viewModel(viewModel),
      _battleParametersService(kernel.Locate<BattleParametersService>()),
      _waveNumber(waveNumber),
      _hangarStorage(kernel.Locate<HangarStorage>()),
      _powerKey(std::move(powerKey)),
      _allRobots(viewModel, Properties::AllRobotsProperty, Lifetime()),
      _selectedRobots(viewModel, Properties::SelectedRobotsProperty, Lifetime()) {
    // A hangar change that arrives before the lists are filled is harmless to the tile loops,
    // which then run over empty vectors.
    Lifetime().Retain(_hangarStorage, [this] { RefreshRobotsInfo(); });
    // Waves count from 0 inside and from 1 on screen, so wave 0 is shown as 1.
    GetInteger(viewModel, Properties::WaveNumberProperty)->SetValue(_waveNumber + 1);
}

void SquadPresenter::FillAll(const std::function<void(const HangarRobotModel&)>& onLongTap) {
    _allRobots.ShowShared(_hangarStorage.Robots(), [&](const auto& entry, const std::shared_ptr<IViewModel>& item) {
        // The pointer itself is copied into the handlers, which run long after the loop's entry
        // reference has gone.
        const HangarRobotPtr robot = entry.second;
        Lifetime().Retain(_allRobotsPresenters.emplace_back(std::make_shared<RobotItemPresenter>(item, robot)));
        Lifetime().Retain(GetEvent(*item, RobotItemPresenter::Properties::OnClickProperty),
                          [this, robot] { OnSelect(*robot); });
        // Without a handler the long tap is not subscribed at all. When there is one, the lambda
        // takes its own copy, as the parameter is a reference.
        if (onLongTap) {
            Lifetime().Retain(GetEvent(*item, RobotItemPresenter::Properties::OnLongTapProperty),
                              [=] { onLongTap(*robot); });
        }
    });
}

void SquadPresenter::FillSelected() {
    const auto& slots = _battleParametersService.BattleDefinition().playerRobots;
    _selectedRobots.ShowShared(slots, [&](const auto&, const std::shared_ptr<IViewModel>& item) {
        // Taken before the presenter is appended, so it equals the slot's position: 0, 1, 2 and so
        // on. This relies on filling once per presenter; with six slots, a second run would start
        // numbering at 6.
        const int index = static_cast<int>(_slotPresenters.size());
        Lifetime().Retain(_slotPresenters.emplace_back(std::make_shared<RobotSlotPresenter>(item)));
        _slotItems.push_back(item);
        Lifetime().Retain(GetEvent(*item, RobotItemPresenter::Properties::OnClickProperty),
                          [this, index] { OnClearSlot(index); });
    });
}

// Rewrites everything that depends on the slots: their tiles, the disabled marks in the full list,
// the total power, the readiness and the counts.
void SquadPresenter::Refresh() {
    RefreshSelectedRobots();
    RefreshAllRobots();
    const auto& slots = _battleParametersService.BattleDefinition().playerRobots;
    GetInteger(_viewModel, _powerKey)->SetValue(_kernel.Locate<IBattleCatalogService>().GetTotalPower(slots));
    GetBoolean(_viewModel, Properties::IsReadyProperty)->SetValue(_battleParametersService.IsPlayerRobotsListReady());
    RefreshNeeds();
}

void SquadPresenter::RefreshNeeds() {
    const int needed = _battleParametersService.RobotsNeeded();
    GetInteger(_viewModel, Properties::RobotsNeededProperty)->SetValue(needed);
    GetInteger(_viewModel, Properties::RobotsPlacedProperty)->SetValue(_battleParametersService.RobotsPlaced());
    // The needed slots are the leading ones: with 3 needed and 5 slots, indexes 0 to 2 get true,
    // and 3 and 4 get false.
    for (int index = 0; index < std::ssize(_slotItems); ++index) {
        GetBoolean(*_slotItems[index], Properties::SlotIsNeededProperty)->SetValue(index < needed);
    }
}

void SquadPresenter::OnSelect(const HangarRobotModel& robot) {
    _battleParametersService.FillRobotSlot(robot);
    Refresh();
}

void SquadPresenter::OnClearSlot(int index) {
    _battleParametersService.ClearRobotSlot(index);
    Refresh();
}

void SquadPresenter::RefreshSelectedRobots() {
    const auto& slots = _battleParametersService.BattleDefinition().playerRobots;
    for (std::size_t index = 0; index < _slotPresenters.size(); ++index) {
        // The slots are read afresh from the service but matched by position, so the definition
        // must keep at least as many as when the tiles were made, or at() throws.
        _slotPresenters[index]->SetRobot(_hangarStorage.FindRobot(slots.at(index).id));
    }
}

void SquadPresenter::RefreshAllRobots() {
    const auto& slots = _battleParametersService.BattleDefinition().playerRobots;
    for (const auto& tile : _allRobotsPresenters) {
        // A tile is disabled while its robot's id stands in a slot and enabled again once that
        // slot is cleared.
        tile->SetIsDisabled(std::ranges::any_of(slots, [&](const auto& slot) { return slot.id == tile->Id(); }));
    }
    _allRobots->Notify();
}

void SquadPresenter::RefreshRobotsInfo() {
    RefreshSelectedRobots();
    // A level-up brings a robot, and with it one more that the squad needs.
    RefreshNeeds();
    for (const auto& tile : _allRobotsPresenters) {
        tile->Refresh();
    }
}

MatchSelectRobotsScreenPresenter::MatchSelectRobotsScreenPresenter(IKernel& kernel, IViewModel& viewModel,
                                                                   int waveNumber)
    : SquadPresenter(kernel, viewModel, waveNumber, Properties::PlayerPowerProperty) {
    // Optional: without a game definition the mode key stays unwritten and the rest is still
    // filled.
    if (const auto* game = kernel.FindProperty<GameModel::KvtBattleDefinition>()) {
        GetString(viewModel, Properties::ModeProperty)
            ->SetValue(Text::ToLower(NameOf(static_cast<GameModel::GameMode>(game->GameMode))));
    }
    FillOpponentsData();
    FillAll();
    FillSelected();
    // Restoring comes after the slot tiles exist and before Refresh, which then shows whatever
    // squad the service holds.
    kernel.Locate<MetaBattleService>().RestoreBattleFormation();
    Refresh();
}

void MatchSelectRobotsScreenPresenter::FillOpponentsData() {
    const auto& player = *_kernel.RequireProperty<ReactivePlayer>();
    GetString(_viewModel, Properties::PlayerNameProperty)->SetValue(player.Name());
    GetInteger(_viewModel, Properties::PlayerLevelProperty)->SetValue(player.Level());

    // Throws if the battle has no wave at this index; unlike EnemyBlockPresenter, an empty list is
    // not tolerated here.
    const auto& wave = _battleParametersService.BattleDefinition().enemyWaves.at(_waveNumber);
    GetString(_viewModel, Properties::EnemyNameProperty)->SetValue(wave.enemyName);
    GetInteger(_viewModel, Properties::EnemyLevelProperty)->SetValue(wave.enemyLevel);
    GetInteger(_viewModel, Properties::EnemyPowerProperty)
        ->SetValue(_kernel.Locate<IBattleCatalogService>().GetTotalPower(wave.enemyRobots));
}

SelectRobotScreenPresenter::SelectRobotScreenPresenter(IKernel& kernel, IViewModel& viewModel, int waveNumber)
    : SquadPresenter(kernel, viewModel, waveNumber, Properties::TotalPowerProperty),
      _openEnemyPanel(GetBoolean(viewModel, Properties::OpenEnemyPanelProperty)) {
    Lifetime()
        .Retain(GetEvent(viewModel, Properties::OnLeaveProperty), [this] { LeaveBattle(); })
        .Retain(GetEvent(viewModel, Properties::OnShowEnemyProperty), [this] { ShowEnemy(); })
        .Retain(GetEvent(viewModel, Properties::OnHideEnemyProperty), [this] { HideEnemy(); })
        .Retain(GetEvent(viewModel, Properties::OnFightProperty), [this] { GoFight(); })
        .Retain(GetEvent(viewModel, Properties::OnShowTechInfoProperty), [this] { ShowTechInfo(); });
    // Here a long tap opens the robot's details, while a plain tap still puts it in a slot.
    FillAll([this](const HangarRobotModel& robot) { OnShowRobotInfo(robot); });
    FillSelected();
}

// Passes the hangar flag along with the id and level; EnemyBlockPresenter opens the same popup
// without it.
void SelectRobotScreenPresenter::OnShowRobotInfo(const HangarRobotModel& robot) {
    _kernel.Locate<IPopupService>().Show({PopupDefinition::RobotInfo,
                                          {{RobotInfoPopup::RobotBlueprintIdParamName, robot.BlueprintId()},
                                           {RobotInfoPopup::RobotLevelParamName, robot.Level()},
                                           {RobotInfoPopup::IsHangarRobotParamName, true}}});
}

void SelectRobotScreenPresenter::LeaveBattle() {
    // The battle is left before the previous screen is requested, and that request is not awaited.
    _kernel.Locate<BattleDefinitionService>().LeaveBattle();
    Forget(_kernel.Locate<IScreenService>().ShowPrevious());
}

void SelectRobotScreenPresenter::GoFight() {
    Forget(_kernel.Locate<ISceneService>().SwitchScene(SceneDefinition::Battle));
}

void SelectRobotScreenPresenter::ShowTechInfo() {
    _kernel.Locate<IPopupService>().Show(PopupDefinition::TechnologyInfoPopup);
}

}  // namespace Korvath::App
