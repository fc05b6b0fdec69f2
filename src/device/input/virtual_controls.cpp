/*
 * Lets controls on the screen drive actions that are read like those of the hardware. Buttons set
 * a pressed flag, and the late update copies it, so that the two flags together show a press or a
 * release. The joystick and the touch pad push a vector into the wrapper made by the latest Wrap.
 * Wrappers also consult their source, so its input still gets through.
 */
#include "device/input/virtual_controls.h"

#include "device/input/input_system_manager.h"

namespace Korvath::Device {
namespace {

using namespace Engine;

bool IsMoved(float value) {
    return std::abs(value) > 0.001f;
}

}  // namespace

// A null source is replaced by a stub, so the forwarding methods need no null check.
VirtualButtonAction::VirtualButtonAction(InputAction source)
    : _source(source ? std::move(source) : std::make_shared<StubInputAction>("")) {}

IInputAction& VirtualButtonAction::AddBinding(InputElement element) {
    _source->AddBinding(element);
    return *this;
}

IInputAction& VirtualButtonAction::ClearBindings() {
    _source->ClearBindings();
    return *this;
}

void VirtualButton::OnPointerDown(PointerEventData& pointer) {
    Selectable::OnPointerDown(pointer);
    _action->SetPressed(true);
}

void VirtualButton::OnPointerUp(PointerEventData& pointer) {
    Selectable::OnPointerUp(pointer);
    _action->SetPressed(false);
}

void VirtualButton::OnDisabled() {
    Selectable::OnDisabled();
    _action->SetPressed(false);
    // No late update follows, so the release would otherwise be reported in every frame.
    _action->EndFrame();
}

void VirtualButton::OnLateUpdate() {
    Selectable::OnLateUpdate();
    // WasPressed holds from the press until this copy is made, and WasReleased likewise from the
    // release.
    _action->EndFrame();
}

void VirtualToggle::OnPointerDown(PointerEventData& pointer) {
    // On the first tap, down latches and presses, and up is swallowed. On the second, down only
    // unlatches and up releases, so the action ends when the finger lifts.
    _isToggled = !_isToggled;
    if (_isToggled) {
        VirtualButton::OnPointerDown(pointer);
    }
}

void VirtualToggle::OnPointerUp(PointerEventData& pointer) {
    if (!_isToggled) {
        VirtualButton::OnPointerUp(pointer);
    }
}

void VirtualToggle::OnPointerEnter(PointerEventData& pointer) {
    if (!_isToggled) {
        VirtualButton::OnPointerEnter(pointer);
    }
}

void VirtualToggle::OnPointerExit(PointerEventData& pointer) {
    if (!_isToggled) {
        VirtualButton::OnPointerExit(pointer);
    }
}

void VirtualToggle::OnDisabled() {
    _isToggled = false;
    VirtualButton::OnDisabled();
}

float OneAxisWrapperAction::Value() const {
    return IsMoved(_value) || !_source ? _value : _source->Value();
}

void OneAxisWrapperAction::UpdateAxis(Vector2 value) {
    _value = _direction == AxisDirection::Horizontal ? value.x : value.y;
}

float TwoAxisWrapperAction::ValueX() const {
    return IsMoved(_value.x) || !_source ? _value.x : _source->ValueX();
}

float TwoAxisWrapperAction::ValueY() const {
    return IsMoved(_value.y) || !_source ? _value.y : _source->ValueY();
}

Vector2 TwoAxisWrapperAction::Value() const {
    // The vector is taken whole: at (0.5, 0) the answer has a y of 0, while ValueY would ask the
    // source.
    return _value != Vector2() || !_source ? _value : _source->Value();
}

OneAxisInputAction VirtualAxisControl::Wrap(OneAxisInputAction source, AxisDirection direction) {
    auto wrapper = std::make_shared<OneAxisWrapperAction>(std::move(source), direction);
    _axis = wrapper;
    return wrapper;
}

TwoAxisInputAction VirtualAxisControl::Wrap(TwoAxisInputAction source) {
    auto wrapper = std::make_shared<TwoAxisWrapperAction>(std::move(source));
    _axis = wrapper;
    return wrapper;
}

void VirtualAxisControl::UpdateAxis(Vector2 value) const {
    if (_axis) {
        _axis->UpdateAxis(value);
    }
}

void VirtualJoystick::Read(Field& data) {
    data.ReadShort("movementRange", _movementRange);
    if (_movementRange <= 0) {
        data.Fail("the range must be positive");
    }
}

void VirtualJoystick::OnDrag(PointerEventData& pointer) {
    const auto offset = pointer.Position - _startPosition;
    // With a range of 100, a drag of 150 to the right has an excess of 1.5, so the knob stops at
    // 100 and the axis reads 1. At 30 the excess stays 1 and the axis reads 0.3.
    const float excess = std::max(1.0f, glm::length(offset) / static_cast<float>(_movementRange));
    MoveKnob(Vector2(std::trunc(offset.x), std::trunc(offset.y)) / excess);
}

void VirtualJoystick::MoveKnob(Vector2 offset) {
    Transform().SetScreenPosition(_startPosition + offset);
    UpdateAxis(offset / static_cast<float>(_movementRange));
}

void VirtualTouchPad::Read(Field& data) {
    data.ReadShort("controlStyle", _controlStyle);
    data.Read("xSensitivity", _sensitivity.x);
    data.Read("ySensitivity", _sensitivity.y);
}

void VirtualTouchPad::OnPointerDown(PointerEventData& pointer) {
    if (pointer.PointerId < 0) {
        return;
    }
    _pointerId = pointer.PointerId;
    if (_controlStyle != ControlStyle::Absolute) {
        _center = _previousTouch = pointer.Position;
    }
}

void VirtualTouchPad::OnPointerUp(PointerEventData& pointer) {
    if (pointer.PointerId >= 0) {
        _pointerId = -1;
        UpdateAxis({});
    }
}

void VirtualTouchPad::OnUpdate() {
    // The id serves as an index into the touches, so it is checked against their count. A skipped
    // frame leaves the axis as it was.
    if (_pointerId < 0 || _pointerId >= Input().TouchCount()) {
        return;
    }
    const auto touch = Input().Touches()[_pointerId].Position;
    if (_controlStyle == ControlStyle::Swipe) {
        // Swipe measures from the last frame: going from (100, 100) to (110, 100) gives the
        // direction (1, 0), which the sensitivity then scales; the distance has no effect.
        _center = std::exchange(_previousTouch, touch);
    }
    UpdateAxis(Maths::Normalized(touch - _center) * _sensitivity);
}

void VirtualTouchControl::OnStarted() {
    // The subscription lasts until the component is destroyed, not just until its object is
    // inactive, because this handler is what makes the object active again.
    _controlChanges = InputSystemManager::Instance().FollowControl(
        [this](ControlType control) { Owner().SetActive(control == ControlType::Touch); });
}

}  // namespace Korvath::Device
