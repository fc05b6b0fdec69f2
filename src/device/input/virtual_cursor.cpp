#include "device/input/virtual_cursor.h"

#include <glm/ext/quaternion_geometric.hpp>

#include "device/input/input_system_manager.h"
#include "engine/frame_time.h"
#include "engine/ui/canvas.h"
#include "engine/ui/widgets/controls.h"
#include "engine/ui/widgets/scroll_view.h"

namespace Korvath::Device {
namespace {

using namespace Engine;
using enum InputElement;

constexpr int LeftButtonId = -1;

template <typename Module>
void Switch(const SceneObject& object, bool isOn) {
    const Ref module = object.Get<Module>();
    module->ForceModuleActive = isOn;
    module->SetEnabled(isOn);
}

void Show(const Ref<Image>& image, bool isShown) {
    if (image) {
        image->SetEnabled(isShown);
    }
}

}  // namespace

void CursorMover::Read(Field& data) {
    data.Read("baseSpeed", _baseSpeed);
    data.Read("speedCurve", _speedCurve);
    data.Read("highlightedRotationSpeed", _highlightedRotationSpeed);
    data.Require("cursorImage", _cursorImage);
    data.Read("onDragImageH", _onDragImageH);
    data.Read("onDragImageV", _onDragImageV);
    data.Read("commonSprite", _commonSprite);
    data.Read("highlightedSprite", _highlightedSprite);
}

void CursorMover::SetCursorState(bool isPressed, bool isHighlighted, bool dragsHorizontally, bool dragsVertically) {
    _isPressed = isPressed;
    if (std::exchange(_isHighlighted, isHighlighted) != isHighlighted) {
        _cursorImage->SetSprite(isHighlighted ? _highlightedSprite : _commonSprite);
        if (isHighlighted) {
            // Back to before the start of the curve, so that the cursor lingers on a control.
            _timeInMotion = -1;
        }
    }
    if (const bool canDrag = dragsHorizontally || dragsVertically; std::exchange(_canDrag, canDrag) != canDrag) {
        Show(_onDragImageH, dragsHorizontally);
        Show(_onDragImageV, dragsVertically);
    }
}

void CursorMover::OnStarted() {
    auto& system = InputSystemManager::Instance().InputSystem();
    _movement =
        AxisCombine::CombineTwoAxes(system.CreateAction("Cursor Left", {GamePadLeftStickLeft, MouseNegativeX}),
                                    system.CreateAction("Cursor Right", {GamePadLeftStickRight, MousePositiveX}),
                                    system.CreateAction("Cursor Down", {GamePadLeftStickDown, MouseNegativeY}),
                                    system.CreateAction("Cursor Up", {GamePadLeftStickUp, MousePositiveY}));
    _limits = Ref(Owner().GetInParents<Canvas>())->Size() / 2.0f;
}

void CursorMover::OnUpdate() {
    const bool isLocked = InputSystemManager::Instance().CursorLockState() == CursorLockMode::Locked;
    _cursorImage->SetEnabled(!isLocked);
    if (isLocked) {
        return;
    }
    Move(_movement->Value());

    auto& rotation = _cursorImage->Owner().LocalRotation;
    if (!_isHighlighted) {
        rotation = Maths::NoRotation;
    } else if (!_isPressed) {
        rotation = glm::normalize(rotation * Maths::AngleAxis(_highlightedRotationSpeed, Maths::Forward));
    }
}

void CursorMover::Move(Vector2 direction) {
    if (AxisCombine::Approximately(direction.x, 0) && AxisCombine::Approximately(direction.y, 0)) {
        _timeInMotion = 0;
        return;
    }
    _timeInMotion += Time().DeltaTime();
    const auto position = Transform().AnchoredPosition() + direction * _baseSpeed * SpeedFactor();
    Transform().SetAnchoredPosition(
        {std::clamp(position.x, -_limits.x, _limits.x), std::clamp(position.y, -_limits.y, _limits.y)});
}

float CursorMover::SpeedFactor() const {
    if (_speedCurve.empty()) {
        return 1;
    }
    auto before = _speedCurve.front();
    for (const auto& point : _speedCurve) {
        if (point.x > _timeInMotion) {
            return Maths::Lerp(before.y, point.y, Maths::InverseLerp(before.x, point.x, _timeInMotion));
        }
        before = point;
    }
    return before.y;
}

void VirtualInputModule::Read(Field& data) {
    data.Read("cursor", CursorTemplate);
    data.Read("submitKeys", _submitKeys);
    data.Read("dragSpeed", _dragSpeed);
    data.Read("inputActionsPerSecond", InputActionsPerSecond);
    data.Read("repeatDelay", RepeatDelay);
    data.Read("forceModuleActive", ForceModuleActive);
}

bool VirtualInputModule::IsModuleSupported() const {
    return ForceModuleActive || Input().IsMousePresent || !Input().IsTouchSupported;
}

bool VirtualInputModule::ShouldActivateModule() const {
    return PointerInputModule::ShouldActivateModule() &&
           (ForceModuleActive || InputSystemManager::Instance().IsGamepadControl());
}

void VirtualInputModule::ActivateModule() {
    CreateCursorIfMissing();
    auto& system = InputSystemManager::Instance().InputSystem();
    _submitAction = system.CreateAction("VirtualCursor.Submit", _submitKeys);
    _dragAction = BindingTemplates::CreateDPad(system);
    if (!System().SelectedObject()) {
        System().SetSelectedObject(System().FirstSelectedObject());
    }
}

void VirtualInputModule::DeactivateModule() {
    PointerInputModule::DeactivateModule();
    _submitAction.reset();
    _dragAction.reset();
    _dragPosition.reset();
}

void VirtualInputModule::Process() {
    if (!IsRunning() || !_submitAction) {
        return;
    }
    const bool wasDragging = _dragPosition.has_value();
    if (!wasDragging) {
        UpdateCursorStyle();
    }
    const auto position = AdvancePointer();
    const bool isDragging = _dragPosition.has_value();
    const bool isPress = _submitAction->WasPressed() || (isDragging && !wasDragging);
    const bool isRelease = _submitAction->WasReleased() || (wasDragging && !isDragging);
    SendUpdateToSelectedObject();

    auto& pointer = PointerData(LeftButtonId);
    MoveTo(pointer, position);
    if (ForceAutoSelect() && !isDragging) {
        System().SetSelectedObject(UiEvents::FindHandler<ISelectHandler>(pointer.CurrentRaycast.Get()));
    }
    if (isPress) {
        ProcessPress(pointer, _cursorMover->Transform().AnchoredPosition());
        // Back to pixels, or the next frame would take the difference for a drag.
        pointer.Position = position;
    } else if (isRelease) {
        ProcessRelease(pointer);
    }
    if (!isDragging) {
        ProcessMove(pointer);
    }
    ProcessDrag(pointer);
}

Vector2 VirtualInputModule::AdvancePointer() {
    const auto cursor = _cursorMover->Transform().ScreenPosition();
    if (const auto direction = _dragAction->Value(); direction != Vector2()) {
        _dragPosition = _dragPosition.value_or(cursor) - direction * _dragSpeed * Time().DeltaTime();
    } else {
        _dragPosition.reset();
    }
    return _dragPosition.value_or(cursor);
}

void VirtualInputModule::ShowCursor(bool isShown) const {
    if (_cursorMover) {
        _cursorMover->Owner().SetActive(isShown);
    }
}

void VirtualInputModule::CreateCursorIfMissing() {
    if (_cursorMover) {
        return;
    }
    if (!CursorTemplate || !CursorTemplate->Root().GetInChildren<CursorMover>(Search::IncludeInactive)) {
        throw MissingObjectException("The virtual input module needs a cursor template with a CursorMover.");
    }
    _cursorMover = CursorTemplate->Instantiate().GetInChildren<CursorMover>(Search::IncludeInactive);
}

void VirtualInputModule::UpdateCursorStyle() {
    auto* selected = System().SelectedObject();
    if (std::exchange(_lastSelected, selected).Get() == selected) {
        return;
    }
    if (!selected) {
        return _cursorMover->SetCursorState(false, false, false, false);
    }
    const auto* dragged = selected->GetInParents<IDragHandler>();
    const auto* list = dynamic_cast<const ScrollView*>(dragged);
    const auto* control = selected->GetInParents<Selectable>();
    _cursorMover->SetCursorState(_submitAction->Pressed(), control && control->IsInteractable(),
                                 list ? list->Horizontal() : dragged != nullptr,
                                 list ? list->Vertical() : dragged != nullptr);
}

void InputModuleSetup::OnEnabled() {
    _controlChanges = InputSystemManager::Instance().FollowControl([this](ControlType control) {
        Switch<StandaloneInputModule>(Owner(), control != ControlType::Gamepad);
        Switch<VirtualInputModule>(Owner(), control == ControlType::Gamepad);
    });
}

}  // namespace Korvath::Device
