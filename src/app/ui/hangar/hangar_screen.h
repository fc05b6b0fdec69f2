#pragma once

#include "app/hangar/hangar_view_data.h"
#include "app/ui/base/screens.h"
#include "app/ui/robots/robot_tiles.h"

namespace Korvath::App {

/// One card of the hangar: a robot's tile, and the lock on it while the player lacks the robot.
class HangarRobotPresenter final : public ReactivePresenter {
public:
    HangarRobotPresenter(const std::shared_ptr<Bindings::IViewModel>& item, const HangarRobotViewDataModel& entry);

    /// A locked card stays as it is.
    void Refresh() { _tile.Refresh(); }

private:
    void OnDisposed() override { _tile.Dispose(); }

    RobotItemPresenter _tile;
};

/// Every robot of the game, the player's first. The list keeps its order until the screen is opened again.
class HangarScreen final : public AbstractScreen {
    void OnAttached() override;
    void FillRobots();
    void RefreshRobotData();
    void OnRobotItemClick(int index);

    std::vector<HangarRobotPresenter*> _robotPresenters;
};

}  // namespace Korvath::App
