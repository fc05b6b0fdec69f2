#pragma once

#include "common/singleton_behavior.h"
#include "device/input/input_actions.h"
#include "device/input/vibration.h"
#include "engine/ui/input.h"

namespace Korvath::Device {

struct DeviceInfo;

/// Makes the input components and their settings known to data.
void RegisterInputTypes();

class InputSystemSettings final : public Engine::Asset {
public:
    void Read(Engine::Field& data) override;

    bool VibrationEnabled = true;
    bool HapticVibration = true;
    bool VibrateOnHover = true;
    bool VibrationPatterns = true;
    /// The control type follows what the player is using.
    bool AdaptiveControl = true;
};

/// Holds the back-end, decides which kind of control the player is using, and tells the interface.
class InputSystemManager final : public Common::SingletonBehavior<InputSystemManager> {
public:
    static constexpr std::string_view TypeName = "InputSystemManager";
    /// For how many seconds the player uses touch, or something else, before the control type follows.
    static constexpr float ChangeControlTimeout = 0.5f;

    void Read(Engine::Field& data) override;

    /// A back-end that fails to start is logged, and kept.
    void Initialize(std::shared_ptr<IInputSystem> inputSystem);
    /// Makes a back-end of that type, unless the present one is of it.
    template <std::derived_from<IInputSystem> T>
    void Initialize() {
        if (const auto* present = _inputSystem.get(); !present || typeid(*present) != typeid(T)) {
            Initialize(std::make_shared<T>());
        }
    }

    /// The back-end, or a stub while there is none.
    [[nodiscard]] IInputSystem& InputSystem() { return _inputSystem ? *_inputSystem : _stub; }
    [[nodiscard]] InputSystemSettings& Settings() const { return *_settings; }

    [[nodiscard]] ControlType CurrentControl() const { return _controlType; }
    void SetCurrentControl(ControlType control);
    [[nodiscard]] bool IsKeyboardControl() const { return _controlType == ControlType::KeyboardMouse; }
    [[nodiscard]] bool IsTouchControl() const { return _controlType == ControlType::Touch; }
    [[nodiscard]] bool IsGamepadControl() const { return _controlType == ControlType::Gamepad; }
    /// Calls the handler now, and after each change.
    Subscription FollowControl(std::function<void(ControlType)> handler);

    [[nodiscard]] Engine::CursorLockMode CursorLockState() const { return _cursorLockState; }
    void SetCursorLockState(Engine::CursorLockMode state);

    /// Escape does not count: it is also a phone's back button.
    [[nodiscard]] bool AnyHwKey() const;

    Event<ControlType> ControlChangedEvent;
    Device::Vibrator Vibrator;

private:
    void OnStarted() override;
    void OnUpdate() override;
    void OnDestroyed() override;
    void OnDeviceConfigurationChanged(const DeviceInfo& device);
    void ChangeControlInTime(ControlType control);
    void UpdateCursor() const;

    std::shared_ptr<IInputSystem> _inputSystem;
    StubInputSystem _stub;
    std::shared_ptr<InputSystemSettings> _settings = std::make_shared<InputSystemSettings>();
    ControlType _controlType = ControlType::KeyboardMouse;
    Engine::CursorLockMode _cursorLockState = Engine::CursorLockMode::None;
    bool _hasQwertyKeyboard = false;
    float _changeControlAwait = 0;
    Subscription _configurationChanges;
};

}  // namespace Korvath::Device
