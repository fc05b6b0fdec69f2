#pragma once

#include "platform/enum_names.h"

namespace Korvath::Device {

/// What an action can be bound to: keys and the mouse, the gamepad, and its command buttons.
KORVATH_ENUM(InputElement, None, KeyShift, KeyAlt, KeyCommand, KeyControl, KeyLeftShift, KeyLeftAlt, KeyLeftCommand,
             KeyLeftControl, KeyRightShift, KeyRightAlt, KeyRightCommand, KeyRightControl, KeyEscape, KeyF1, KeyF2,
             KeyF3, KeyF4, KeyF5, KeyF6, KeyF7, KeyF8, KeyF9, KeyF10, KeyF11, KeyF12, KeyNum0, KeyNum1, KeyNum2,
             KeyNum3, KeyNum4, KeyNum5, KeyNum6, KeyNum7, KeyNum8, KeyNum9, KeyA, KeyB, KeyC, KeyD, KeyE, KeyF, KeyG,
             KeyH, KeyI, KeyJ, KeyK, KeyL, KeyM, KeyN, KeyO, KeyP, KeyQ, KeyR, KeyS, KeyT, KeyU, KeyV, KeyW, KeyX, KeyY,
             KeyZ, KeyBackquote, KeyMinus, KeyEquals, KeyBackspace, KeyTab, KeyLeftBracket, KeyRightBracket,
             KeyBackslash, KeySemicolon, KeyQuote, KeyReturn, KeyComma, KeyPeriod, KeySlash, KeySpace, KeyInsert,
             KeyDelete, KeyHome, KeyEnd, KeyPageUp, KeyPageDown, KeyLeftArrow, KeyRightArrow, KeyUpArrow, KeyDownArrow,
             KeyPad0, KeyPad1, KeyPad2, KeyPad3, KeyPad4, KeyPad5, KeyPad6, KeyPad7, KeyPad8, KeyPad9, KeyNumlock,
             KeyPadDivide, KeyPadMultiply, KeyPadMinus, KeyPadPlus, KeyPadEnter, KeyPadPeriod, KeyAltGr, KeyCapsLock,
             MouseLeftButton, MouseRightButton, MouseMiddleButton, MouseNegativeX, MousePositiveX, MouseNegativeY,
             MousePositiveY, MousePositiveScrollWheel, MouseNegativeScrollWheel, MouseButton4, MouseButton5,
             MouseButton6, MouseButton7, MouseButton8, MouseButton9, GamePadLeftStickUp = 1000, GamePadLeftStickDown,
             GamePadLeftStickLeft, GamePadLeftStickRight, GamePadLeftStickButton, GamePadRightStickUp,
             GamePadRightStickDown, GamePadRightStickLeft, GamePadRightStickRight, GamePadRightStickButton,
             GamePadDPadUp, GamePadDPadDown, GamePadDPadLeft, GamePadDPadRight, GamePadLeftTrigger, GamePadRightTrigger,
             GamePadLeftBumper, GamePadRightBumper, GamePadAction1, GamePadAction2, GamePadAction3, GamePadAction4,
             GamePadAction5, GamePadAction6, GamePadAction7, GamePadAction8, GamePadAction9, GamePadAction10,
             GamePadAction11, GamePadAction12, CommandBack = 2000, CommandStart, CommandSelect, CommandSystem,
             CommandOptions, CommandPause, CommandMenu, CommandShare, CommandHome, CommandView, CommandPower,
             CommandCapture, CommandPlus, CommandMinus);

}  // namespace Korvath::Device
