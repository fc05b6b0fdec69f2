/*
 * Registers the input classes under the names by which data asks for them.
 */
#include "device/input/control_hints.h"
#include "device/input/input_system_manager.h"
#include "device/input/virtual_controls.h"
#include "device/input/virtual_cursor.h"

namespace Korvath::Device {

// The text is separate from the class in the angle brackets, so renaming a class leaves its name
// in data unchanged, and a new input component needs its own line here before data can name it.
void RegisterInputTypes() {
    auto& types = Engine::Types();
    types.Add<InputSystemManager>("InputSystemManager");
    types.Add<InputSystemSettings>("InputSystemSettings");
    types.Add<HapticFeedback>("HapticFeedback");
    types.Add<VirtualButton>("VirtualButton");
    types.Add<VirtualToggle>("VirtualToggle");
    types.Add<VirtualJoystick>("VirtualJoystick");
    types.Add<VirtualTouchPad>("VirtualTouchPad");
    types.Add<VirtualTouchControl>("VirtualTouchControl");
    types.Add<CursorMover>("CursorMover");
    types.Add<VirtualInputModule>("VirtualInputModule");
    types.Add<InputModuleSetup>("InputModuleSetup");
    types.Add<ActiveControlBehaviour>("ActiveControlBehaviour");
    types.Add<UiEnterExitDetector>("UiEnterExitDetector");
    types.Add<UiButtonTooltip>("UiButtonTooltip");
    types.Add<UiHoverFrame>("UiHoverFrame");
}

}  // namespace Korvath::Device
