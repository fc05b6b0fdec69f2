#pragma once

#include "app/hangar/hangar_view_data.h"
#include "app/ui/base/screens.h"
#include "app/ui/robots/robot_tiles.h"

namespace Korvath::App {

/// One card of the hangar: a robot's tile, and the lock on it while the player lacks the robot.
class HangarRobotPresenter final : public ReactivePresenter {
public:
    struct Properties {
        static inline const Bindings::NameId IsLockedProperty{"item/is-locked"};
        /// -1 for a robot that the player has.
        static inline const Bindings::NameId UnlockLevelProperty{"item/unlock-level"};
        static inline const Bindings::NameId& OnClickProperty = RobotItemPresenter::Properties::OnClickProperty;
    };

    HangarRobotPresenter(const std::shared_ptr<Bindings::IViewModel>& item, const HangarRobotViewDataModel& entry);

    /// A locked card stays as it is.
    void Refresh() { _tile.Refresh(); }

private:
    void OnDisposed() override { _tile.Dispose(); }
    void Fill();

    std::shared_ptr<Bindings::IViewModel> _viewModel;
    RobotItemPresenter _tile;
    HangarRobotViewDataModel _entry;
};

/// Every robot of the game, the player's first. The list keeps its order until the screen is opened again.
class HangarScreen final : public AbstractScreen {
public:
    struct Properties {
        static inline const Bindings::NameId GoBackProperty{CommonProperties::GoBackId};
        static inline const Bindings::NameId GoHomeProperty{"go-home"};
        static inline const Bindings::NameId RobotsProperty{"robots"};
        static inline const Bindings::NameId SelectedRobotIdProperty{"selected-robot-id"};
        static inline const Bindings::NameId UnlockedRobotsCountProperty{"unlocked-robots-count"};
        static inline const Bindings::NameId TotalRobotsCountProperty{"total-robots-count"};
    };

private:
    void OnAttached() override;
    void GoBack();
    void GoHome();
    void FillRobots();
    void RefreshRobotData();
    void OnRobotItemClick(int index);

    std::vector<HangarRobotPresenter*> _robotPresenters;
};

}  // namespace Korvath::App
