/*
 * Declares a screen that shows one robot through several panels, with Back, Home and steps to the
 * neighbouring robots. The button handlers funnel into SetState, which switches the panel and
 * records the one before it, while robot changes funnel into Refresh, which refills the
 * presenters. Read has to run before OnAttached, since the hint content it loads is passed to two
 * of the presenters made there.
 */
#pragma once

#include "app/ui/base/screens.h"
#include "app/ui/hangar/robot_presenters.h"

namespace Korvath::App {

// The view receives these as integers, 0, 1 and 2, so reordering them changes which panel it
// opens.
enum class RobotInfoState { Common, Details, Upgrade };

/// The page of the robot that is selected in the hangar. Back walks the panels that were opened, and then leaves.
class RobotInfoScreen final : public AbstractScreen {
public:
    struct Properties {
        static inline const Bindings::NameId GoBackProperty{CommonProperties::GoBackId};
        static inline const Bindings::NameId GoHomeProperty{"go-home"};
        static inline const Bindings::NameId GoToPreviousProperty{"go-to-previous"};
        static inline const Bindings::NameId GoToNextProperty{"go-to-next"};
        static inline const Bindings::NameId ScreenStateProperty{"screen-state"};
        static inline const Bindings::NameId OnAboutClickProperty{"on-about-click"};
        static inline const Bindings::NameId OnParamsClickProperty{"on-params-click"};
        static inline const Bindings::NameId OnAbilitiesClickProperty{"on-abilities-click"};
        static inline const Bindings::NameId OnUpgradeClickProperty{"on-upgrade-click"};
        static inline const Bindings::NameId SilverAmountProperty{"silver-amount"};
    };

    void Read(Engine::Field& data) override;

private:
    void OnAttached() override;
    void SetState(RobotInfoState state, bool saveInHistory);
    // The history holds states and not tabs, so going back to Details does not select a tab again.
    void OpenDetails(RobotDetailsTab tab);
    void OnAboutClick() { OpenDetails(RobotDetailsTab::About); }
    void OnParamsClick() { OpenDetails(RobotDetailsTab::Params); }
    void OnAbilitiesClick() { OpenDetails(RobotDetailsTab::Abilities); }
    void OnUpgradeClick() { SetState(RobotInfoState::Upgrade, true); }
    void GoBack();
    void GoHome();
    void ChangeSelectedRobot(int step);
    void Refresh();
    void RefreshCurrency();

    Engine::Ref<SimpleInfoHintContent> _hintContent;
    // This pointer and the four presenters below are not owned. They are null until OnAttached
    // fills them in.
    HangarViewDataService* _hangarViewDataService = nullptr;
    RobotCommonInfoPresenter* _commonInfoPresenter = nullptr;
    RobotDetailsPresenter* _detailsPresenter = nullptr;
    RobotModuleDetailPresenter* _moduleDetailPresenter = nullptr;
    RobotUpgradePresenter* _upgradePresenter = nullptr;
    RobotInfoState _currentState = RobotInfoState::Common;
    // The panels to go back through, the latest at the end. Empty means that Back leaves the
    // screen.
    std::vector<RobotInfoState> _stateHistory;
};

}  // namespace Korvath::App
