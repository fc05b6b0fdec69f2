/*
 * Registers, in one call, the types from which battle scenes are built: first the views through
 * their own function, then the phases, the arrangement of robots, and the screens and popups.
 */
#include "app/battle/battle_types.h"

#include "app/battle/arrangement/drag_handlers.h"
#include "app/battle/arrangement/robot_arrangement.h"
#include "app/battle/flow/battle_phase.h"
#include "app/battle/hud/hud_view.h"
#include "app/battle/screens/battle_popups.h"
#include "app/battle/screens/battle_screens.h"
#include "app/battle/views/view_types.h"
#include "app/kernel/registration.h"

namespace Korvath::App {

void RegisterBattleTypes() {
    // The view types keep a list of their own, so a new view belongs there and not below.
    RegisterBattleViewTypes();

    KORVATH_REGISTER(BattlePhaseController);
    KORVATH_REGISTER(PhaseTrack);
    KORVATH_REGISTER(PhaseClipSet);
    KORVATH_REGISTER(PhaseClipLoop);

    // SpawnZone and RobotArrangement both require a preset in their data, so the preset has to be
    // nameable along with them.
    KORVATH_REGISTER(SpawnPointsPreset);
    KORVATH_REGISTER(SpawnZone);
    KORVATH_REGISTER(RobotDragHandler);
    KORVATH_REGISTER(AbilityDragHandler);
    KORVATH_REGISTER(BeginDragTrigger);
    KORVATH_REGISTER(RobotArrangement);

    // A new screen or popup that data is to name needs a line in this group and its header above.
    KORVATH_REGISTER(HudView);
    KORVATH_REGISTER(VideoProdDebugUtils);
    KORVATH_REGISTER(SelectRobotBattleScreen);
    KORVATH_REGISTER(BattleFormationScreen);
    KORVATH_REGISTER(LeaveBattlePopup);
    KORVATH_REGISTER(PostCombatPopup);
    KORVATH_REGISTER(TechnicalStatsPostCombatPopup);
}

}  // namespace Korvath::App
