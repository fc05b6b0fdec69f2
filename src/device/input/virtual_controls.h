#pragma once

#include "device/input/input_actions.h"
#include "engine/ui/widgets/controls.h"

// Controls on the screen that stand in for actions. Each wraps a source action, which may be null.
namespace Korvath::Device {

/// Pressed while its control is, or its source.
class VirtualButtonAction final : public IInputAction {
public:
    explicit VirtualButtonAction(InputAction source);

    void SetPressed(bool isPressed) { _isPressed = isPressed; }
    void EndFrame() { _wasPressedBefore = _isPressed; }

    [[nodiscard]] std::string Name() const override { return _source->Name(); }
    [[nodiscard]] float Axis() const override { return _isPressed ? 1 : 0; }
    [[nodiscard]] bool WasPressed() const override {
        return (_isPressed && !_wasPressedBefore) || _source->WasPressed();
    }
    [[nodiscard]] bool WasReleased() const override {
        return (!_isPressed && _wasPressedBefore) || _source->WasReleased();
    }
    [[nodiscard]] bool Pressed() const override { return _isPressed || _source->Pressed(); }
    [[nodiscard]] bool Enabled() const override { return _source->Enabled(); }
    void SetEnabled(bool isEnabled) override { _source->SetEnabled(isEnabled); }
    IInputAction& AddBinding(InputElement element) override;
    IInputAction& ClearBindings() override;
    void Dispose() override { _source->Dispose(); }

private:
    InputAction _source;
    bool _isPressed = false;
    bool _wasPressedBefore = false;
};

class VirtualButton : public Engine::Selectable {
public:
    /// From now on the control presses the answered action.
    InputAction Wrap(InputAction source) { return _action = std::make_shared<VirtualButtonAction>(std::move(source)); }
    [[nodiscard]] InputAction GetInputAction() const { return _action; }

    void OnPointerDown(Engine::PointerEventData& pointer) override;
    void OnPointerUp(Engine::PointerEventData& pointer) override;

protected:
    void OnDisabled() override;
    void OnLateUpdate() override;

private:
    std::shared_ptr<VirtualButtonAction> _action = std::make_shared<VirtualButtonAction>(nullptr);
};

/// One tap latches it, and the next lets it go.
class VirtualToggle final : public VirtualButton {
public:
    [[nodiscard]] bool Toggled() const { return _isToggled; }

    void OnPointerDown(Engine::PointerEventData& pointer) override;
    void OnPointerUp(Engine::PointerEventData& pointer) override;
    void OnPointerEnter(Engine::PointerEventData& pointer) override;
    void OnPointerExit(Engine::PointerEventData& pointer) override;

private:
    void OnDisabled() override;

    bool _isToggled = false;
};

/// The control's value while it is moved, and the source's otherwise.
class OneAxisWrapperAction final : public IOneAxisInputAction, public IVirtualInputAxis {
public:
    OneAxisWrapperAction(OneAxisInputAction source, AxisDirection direction)
        : _source(std::move(source)), _direction(direction) {}

    [[nodiscard]] float Value() const override;
    void UpdateAxis(Engine::Vector2 value) override;

private:
    OneAxisInputAction _source;
    AxisDirection _direction;
    float _value = 0;
};

class TwoAxisWrapperAction final : public ITwoAxisInputAction, public IVirtualInputAxis {
public:
    explicit TwoAxisWrapperAction(TwoAxisInputAction source) : _source(std::move(source)) {}

    [[nodiscard]] float ValueX() const override;
    [[nodiscard]] float ValueY() const override;
    [[nodiscard]] Engine::Vector2 Value() const override;
    void UpdateAxis(Engine::Vector2 value) override { _value = value; }

private:
    TwoAxisInputAction _source;
    Engine::Vector2 _value{};
};

/// A control that moves the axis that it wrapped last.
class VirtualAxisControl : public Engine::UiBehaviour,
                           public Engine::IPointerDownHandler,
                           public Engine::IPointerUpHandler {
public:
    OneAxisInputAction Wrap(OneAxisInputAction source, AxisDirection direction);
    TwoAxisInputAction Wrap(TwoAxisInputAction source);

protected:
    void UpdateAxis(Engine::Vector2 value) const;

private:
    [[nodiscard]] bool CatchesPointer() const override { return true; }

    std::shared_ptr<IVirtualInputAxis> _axis;
};

/// A knob that follows a drag within its range and springs back.
class VirtualJoystick final : public VirtualAxisControl, public Engine::IDragHandler {
public:
    void Read(Engine::Field& data) override;

    void OnPointerDown(Engine::PointerEventData&) override {}
    void OnDrag(Engine::PointerEventData& pointer) override;
    void OnPointerUp(Engine::PointerEventData&) override { MoveKnob({}); }

private:
    void OnStarted() override { _startPosition = Transform().ScreenPosition(); }
    void MoveKnob(Engine::Vector2 offset);

    /// In pixels.
    int _movementRange = 100;
    Engine::Vector2 _startPosition{};
};

/// From where a touch pad measures: its middle, where the finger came down, or where it was a frame ago.
KORVATH_ENUM(ControlStyle, Absolute, Relative, Swipe);

/// Reports the direction of a finger.
class VirtualTouchPad final : public VirtualAxisControl {
public:
    void Read(Engine::Field& data) override;

    void OnPointerDown(Engine::PointerEventData& pointer) override;
    void OnPointerUp(Engine::PointerEventData& pointer) override;

private:
    void OnStarted() override { _center = Transform().ScreenPosition(); }
    void OnUpdate() override;

    ControlStyle _controlStyle = ControlStyle::Absolute;
    Engine::Vector2 _sensitivity{1};
    /// Negative without a finger.
    int _pointerId = -1;
    Engine::Vector2 _center{};
    Engine::Vector2 _previousTouch{};
};

/// Keeps its object active only while the player uses touch.
class VirtualTouchControl final : public Engine::Component {
    void OnStarted() override;
    void OnDestroyed() override { _controlChanges.Dispose(); }

    Subscription _controlChanges;
};

}  // namespace Korvath::Device
