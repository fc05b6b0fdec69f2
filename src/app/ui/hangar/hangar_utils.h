#pragma once

#include "app/hangar/hangar_view_data.h"

namespace Korvath::App::HangarUtils {

/// A robot that the player lacks is shown at level 1.
[[nodiscard]] inline int LevelOf(const HangarRobotViewDataModel& robot) {
    return robot.RobotModel ? robot.RobotModel->Level() : 1;
}

/// In the player's language, with its numbers at that level. Empty for an empty id.
[[nodiscard]] std::string DescribeAbility(const IKernel& kernel, const std::string& abilityId, int level);

/// Where a command that could not reach the server is told of.
enum class LostLink {
    InErrorPopup,
    /// The view shows the server's state itself, and the game keeps trying.
    OnTheView,
};

/// Lets a command run on whatever becomes of its view, and shows its failure in the error popup. `finish` runs last,
/// however it ends, and must not count on the view.
void RunCommand(const IKernel& kernel, Task<> command, std::function<void()> finish = nullptr,
                LostLink lostLink = LostLink::InErrorPopup);

}  // namespace Korvath::App::HangarUtils
