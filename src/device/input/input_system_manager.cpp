/*
 * Tracks whether the player is using touch, keyboard and mouse or a gamepad, and keeps the cursor
 * in step. Startup picks a first type, then each update weighs the back-end's report against the
 * touches on the screen. Changes of type go through SetCurrentControl, which stores the type,
 * updates the cursor and raises the event that the interface follows.
 */
#include "device/input/input_system_manager.h"

#include "device/platform_management.h"
#include "engine/frame_time.h"
#include "engine/scene/field.h"

namespace Korvath::Device {
namespace {

using namespace Engine;
using PlatformManagement::CurrentDevice;

/// A mouse also reports a touch, but always with a radius of 1.
bool IsFingerOnScreen() {
    const auto touches = Input().Touches();
    // Two touches count whatever their radius. A single one with a radius of 1.005 is only 0.005
    // from 1 and passes for the mouse, while 1.5 is a finger. On Samsung DeX a single touch does
    // not count.
    return touches.size() > 1 ||
           (!CurrentDevice().IsSamsungDex && !touches.empty() && std::abs(touches[0].Radius - 1) > 0.01f);
}

}  // namespace

void InputSystemSettings::Read(Field& data) {
    data.Read("vibrationEnabled", VibrationEnabled);
    data.Read("hapticVibration", HapticVibration);
    data.Read("vibrateOnHover", VibrateOnHover);
    data.Read("vibrationPatterns", VibrationPatterns);
    data.Read("adaptiveControl", AdaptiveControl);
}

void InputSystemManager::Read(Field& data) {
    // The settings are replaced only by an object that was really read, so the pointer stays
    // non-null for Settings(), which dereferences it unchecked.
    if (std::shared_ptr<InputSystemSettings> authored; data.ReadShort("inputSettings", authored) && authored) {
        _settings = authored;
    }
}

void InputSystemManager::Initialize(std::shared_ptr<IInputSystem> inputSystem) {
    if (!inputSystem) {
        throw ArgumentNullException("The input system is null.", "inputSystem");
    }
    _inputSystem = std::move(inputSystem);
    if (!_inputSystem->Initialize(Owner())) {
        Log::Error(std::string("Input system failed to initialize ").append(_inputSystem->TypeName()));
    } else if (_inputSystem->CurrentControlType() == ControlType::Gamepad) {
        SetCurrentControl(ControlType::Gamepad);
    }
    Input().SimulateMouseWithTouches = false;
    SetCursorLockState(Input().CursorLock);
    Vibrator.AddComponent(std::make_shared<AndroidVibrationComponent>());
}

void InputSystemManager::SetCurrentControl(ControlType control) {
    // The new type is stored before anyone is told, so a handler that asks CurrentControl()
    // already sees it. Setting the same type again raises nothing.
    if (std::exchange(_controlType, control) != control) {
        UpdateCursor();
        ControlChangedEvent.Raise(control);
    }
}

Subscription InputSystemManager::FollowControl(std::function<void(ControlType)> handler) {
    auto subscription = ControlChangedEvent.Subscribe(handler);
    // This first call runs before the caller holds the subscription, so the handler can't use it
    // yet.
    handler(_controlType);
    return subscription;
}

void InputSystemManager::SetCursorLockState(CursorLockMode state) {
    if (std::exchange(_cursorLockState, state) != state) {
        UpdateCursor();
    }
}

bool InputSystemManager::AnyHwKey() const {
    return _inputSystem && _inputSystem->AnyKey() && !Input().IsHeld(Key::Escape);
}

void InputSystemManager::OnStarted() {
    if (Text::ToLower(CurrentDevice().DeviceName).find("pixelbook") != std::string::npos) {
        _settings->AdaptiveControl = false;
    }
    _hasQwertyKeyboard = CurrentDevice().HasQwertyKeyboard;
    if (!IsGamepadControl()) {
        SetCurrentControl(_hasQwertyKeyboard ? ControlType::KeyboardMouse : ControlType::Touch);
    }
    _configurationChanges = PlatformManagement::OnDeviceConfigurationChanged().Subscribe(
        [this](const DeviceInfo& device) { OnDeviceConfigurationChanged(device); });
}

void InputSystemManager::OnUpdate() {
    if (!_inputSystem || !_settings->AdaptiveControl) {
        return;
    }
    const auto candidate = _inputSystem->CurrentControlType();
    if (IsTouchControl()) {
        // Leaving touch takes a hardware key held for the timeout; a frame without one starts the
        // count again.
        if (AnyHwKey()) {
            ChangeControlInTime(candidate);
        } else {
            _changeControlAwait = 0;
        }
    } else if (IsFingerOnScreen() && !AnyHwKey()) {
        ChangeControlInTime(ControlType::Touch);
    } else if (candidate != ControlType::KeyboardMouse || _hasQwertyKeyboard) {
        // A gamepad takes over at once, but a keyboard report counts only on a device with a
        // QWERTY keyboard.
        SetCurrentControl(candidate);
    }
}

void InputSystemManager::OnDestroyed() {
    // The handler captures this, so it must not outlive the manager.
    _configurationChanges.Dispose();
    SingletonBehavior::OnDestroyed();
}

void InputSystemManager::OnDeviceConfigurationChanged(const DeviceInfo& device) {
    // The flag is stored even under gamepad control, because OnUpdate reads it later; just the
    // switch is held back.
    if (std::exchange(_hasQwertyKeyboard, device.HasQwertyKeyboard) != device.HasQwertyKeyboard &&
        !IsGamepadControl()) {
        SetCurrentControl(_hasQwertyKeyboard ? InputSystem().CurrentControlType() : ControlType::Touch);
    }
}

void InputSystemManager::ChangeControlInTime(ControlType control) {
    _changeControlAwait += Time().DeltaTime();
    // Counting from 0, two frames of 0.25 s reach the timeout of 0.5 s, and the second one
    // switches.
    if (_changeControlAwait >= ChangeControlTimeout) {
        SetCurrentControl(control);
    }
}

void InputSystemManager::UpdateCursor() const {
    CurrentDevice().Cursor.SetVisible(!IsGamepadControl() && _cursorLockState != CursorLockMode::Locked);
}

}  // namespace Korvath::Device
