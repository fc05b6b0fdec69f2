#pragma once

#include "app/ui/base/popups.h"

// Popups that explain. Each shows the state at its opening, and does not follow the player.
namespace Korvath::App {

/// A robot as the player has it, or at level 1. Without an id it stays unfilled.
class RobotInfoPopup final : public AbstractPopup {
public:
    /// A text.
    static constexpr const char* RobotBlueprintIdParamName = "robot-blueprint-id";
    // Callers pass these too, and they have no effect.
    static constexpr const char* RobotLevelParamName = "robot-level";
    static constexpr const char* IsHangarRobotParamName = "is-hangar-robot";

private:
    void OnShown() override;
};

class RobotClassInfoPopup final : public AbstractPopup {
    void OnShown() override;
};

/// The catalog's technologies and classes.
class TechnologyInfoPopup final : public AbstractPopup {
    void OnShown() override;
};

/// Which technology beats which; all of it is in the view.
class TechnologyTutorPopup final : public AbstractPopup {
    void OnShown() override;
};

}  // namespace Korvath::App
