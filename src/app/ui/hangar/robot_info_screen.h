#pragma once

#include "app/ui/base/screens.h"
#include "app/ui/hangar/robot_presenters.h"

namespace Korvath::App {

enum class RobotInfoState { Common, Details, Upgrade };

/// The page of the robot that is selected in the hangar. Back walks the panels that were opened, and then leaves.
class RobotInfoScreen final : public AbstractScreen {
public:
    void Read(Engine::Field& data) override;

private:
    void OnAttached() override;
    void SetState(RobotInfoState state, bool saveInHistory);
    void OpenDetails(RobotDetailsTab tab);
    void GoBack();
    void ChangeSelectedRobot(int step);
    void Refresh();

    Engine::Ref<SimpleInfoHintContent> _hintContent;
    HangarViewDataService* _hangar = nullptr;
    RobotCommonInfoPresenter* _commonInfoPresenter = nullptr;
    RobotDetailsPresenter* _detailsPresenter = nullptr;
    RobotModuleDetailPresenter* _moduleDetailPresenter = nullptr;
    RobotUpgradePresenter* _upgradePresenter = nullptr;
    RobotInfoState _currentState = RobotInfoState::Common;
    std::vector<RobotInfoState> _stateHistory;
};

}  // namespace Korvath::App
