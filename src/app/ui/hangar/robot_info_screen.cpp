#include "app/ui/hangar/robot_info_screen.h"

#include "app/ui/base/popups.h"
#include "engine/scene/field.h"

namespace Korvath::App {

void RobotInfoScreen::Read(Engine::Field& data) {
    AbstractScreen::Read(data);
    data.Require("hintContent", _hintContent);
}

void RobotInfoScreen::OnAttached() {
    _hangar = &Kernel().Locate<HangarViewDataService>();
    On(CommonProperties::GoBackId, [this] { GoBack(); });
    On("go-home", [this] { Forget(Screens().ShowDefault()); });
    On("go-to-previous", [this] { ChangeSelectedRobot(-1); });
    On("go-to-next", [this] { ChangeSelectedRobot(1); });
    On("on-about-click", [this] { OpenDetails(RobotDetailsTab::About); });
    On("on-params-click", [this] { OpenDetails(RobotDetailsTab::Params); });
    On("on-abilities-click", [this] { OpenDetails(RobotDetailsTab::Abilities); });
    On("on-upgrade-click", [this] { SetState(RobotInfoState::Upgrade, true); });
    Lifetime().Retain(Kernel().Locate<HangarStorage>(), [this] { Refresh(); });

    _commonInfoPresenter = &Present<RobotCommonInfoPresenter>(Model());
    _detailsPresenter = &Present<RobotDetailsPresenter>(Model(), *_hangar, Kernel().Locate<IPopupService>());
    _moduleDetailPresenter = &Present<RobotModuleDetailPresenter>(Model(), Kernel(), _hintContent);
    _upgradePresenter = &Present<RobotUpgradePresenter>(Model(), Kernel(), _hintContent);
    SetState(RobotInfoState::Common, false);
    Refresh();
}

void RobotInfoScreen::SetState(RobotInfoState state, bool saveInHistory) {
    if (saveInHistory) {
        _stateHistory.push_back(_currentState);
    }
    _currentState = state;
    GetInteger(Model(), "screen-state")->SetValue(static_cast<int>(state));
}

void RobotInfoScreen::OpenDetails(RobotDetailsTab tab) {
    SetState(RobotInfoState::Details, true);
    _detailsPresenter->GoToTab(tab);
}

void RobotInfoScreen::GoBack() {
    if (_stateHistory.empty()) {
        return Forget(Screens().ShowPrevious());
    }
    SetState(_stateHistory.back(), false);
    _stateHistory.pop_back();
}

void RobotInfoScreen::ChangeSelectedRobot(int step) {
    const auto count = static_cast<int>(_hangar->GetRobotsForHangar(false).size());
    _hangar->SelectedRobotIndex = (_hangar->SelectedRobotIndex + step + count) % count;
    Refresh();
}

void RobotInfoScreen::Refresh() {
    const auto& robot = _hangar->SelectedHangarRobot();
    _commonInfoPresenter->FillRobotData(robot);
    _detailsPresenter->FillRobotData();
    _moduleDetailPresenter->FillRobotData(robot);
    _upgradePresenter->FillRobotData();
    GetInteger(Model(), "silver-amount")->SetValue(Kernel().RequireProperty<ReactivePlayer>()->Silver());
}

}  // namespace Korvath::App
