/*
 * Runs the page of the selected robot by feeding four presenters that share the screen's view
 * model. Which robot is shown is decided by the index in HangarViewDataService, so stepping to a
 * neighbour means changing that index and refreshing everything. Which panel is open is a separate
 * matter, kept in the current state and a history stack, so a change of robot leaves the panel as
 * it is.
 */
#include "app/ui/hangar/robot_info_screen.h"

#include "app/ui/base/popups.h"
#include "engine/scene/field.h"

namespace Korvath::App {

void RobotInfoScreen::Read(Engine::Field& data) {
    AbstractScreen::Read(data);
    data.Require("hintContent", _hintContent);
}

void RobotInfoScreen::OnAttached() {
    _hangarViewDataService = &Kernel().Locate<HangarViewDataService>();
    On(Properties::GoBackProperty, [this] { GoBack(); });
    On(Properties::GoHomeProperty, [this] { GoHome(); });
    On(Properties::GoToPreviousProperty, [this] { ChangeSelectedRobot(-1); });
    On(Properties::GoToNextProperty, [this] { ChangeSelectedRobot(1); });
    On(Properties::OnAboutClickProperty, [this] { OnAboutClick(); });
    On(Properties::OnParamsClickProperty, [this] { OnParamsClick(); });
    On(Properties::OnAbilitiesClickProperty, [this] { OnAbilitiesClick(); });
    On(Properties::OnUpgradeClickProperty, [this] { OnUpgradeClick(); });
    Lifetime().Retain(Kernel().Locate<HangarStorage>(), [this] { Refresh(); });

    _commonInfoPresenter = &Present<RobotCommonInfoPresenter>(Model());
    _detailsPresenter =
        &Present<RobotDetailsPresenter>(Model(), *_hangarViewDataService, Kernel().Locate<IPopupService>());
    _moduleDetailPresenter = &Present<RobotModuleDetailPresenter>(Model(), Kernel(), _hintContent);
    _upgradePresenter = &Present<RobotUpgradePresenter>(Model(), Kernel(), _hintContent);
    // The first state goes in without history, so Back on the untouched page leaves the screen.
    // Refresh follows last because it uses all four presenters.
    SetState(RobotInfoState::Common, false);
    Refresh();
}

void RobotInfoScreen::SetState(RobotInfoState state, bool saveInHistory) {
    if (saveInHistory) {
        // Pushes the state being left, not the new one. From Common, opening Details and then
        // Upgrade gives the history {Common, Details}.
        _stateHistory.push_back(_currentState);
    }
    _currentState = state;
    GetInteger(Model(), Properties::ScreenStateProperty)->SetValue(static_cast<int>(state));
}

void RobotInfoScreen::OpenDetails(RobotDetailsTab tab) {
    SetState(RobotInfoState::Details, true);
    _detailsPresenter->OnTabClick(tab);
}

void RobotInfoScreen::GoBack() {
    if (_stateHistory.empty()) {
        return Forget(Screens().ShowPrevious());
    }
    // Passing true would push the current state, the pop below would remove just that one, and
    // Back would never get past this panel.
    SetState(_stateHistory.back(), false);
    _stateHistory.pop_back();
}

void RobotInfoScreen::GoHome() {
    Forget(Screens().ShowDefault());
}

void RobotInfoScreen::ChangeSelectedRobot(int step) {
    const auto count = static_cast<int>(_hangarViewDataService->GetRobotsForHangar(false).size());
    auto index = _hangarViewDataService->SelectedRobotIndex + step;
    // Wraps at both ends. With 5 robots, a step of -1 from 0 gives -1 and becomes 4, and a step of
    // 1 from 4 gives 5 and becomes 0.
    if (index < 0) {
        index = count - 1;
    } else if (index >= count) {
        index = 0;
    }
    _hangarViewDataService->SelectedRobotIndex = index;
    Refresh();
}

void RobotInfoScreen::Refresh() {
    const auto& robot = _hangarViewDataService->SelectedHangarRobot();
    _commonInfoPresenter->FillRobotData(robot);
    _detailsPresenter->FillStatsFullList();
    _moduleDetailPresenter->FillAbilitiesList(robot);
    _upgradePresenter->FillRobotData();
    RefreshCurrency();
}

void RobotInfoScreen::RefreshCurrency() {
    GetInteger(Model(), Properties::SilverAmountProperty)
        ->SetValue(Kernel().RequireProperty<ReactivePlayer>()->Silver());
}

}  // namespace Korvath::App
