/*
 * Keeps on-screen hints in step with the control type and with what the pointer is over.
 * ActiveControlBehaviour follows the control type from InputSystemManager. UiEnterExitDetector
 * turns pointer events into one hover signal per object, which the tooltip and the hover frame
 * subscribe to and answer by showing or hiding themselves.
 */
#include "device/input/control_hints.h"

#include "device/input/input_system_manager.h"
#include "engine/frame_time.h"

namespace Korvath::Device {

using namespace Engine;

void ActiveControlBehaviour::Read(Field& data) {
    data.Read("gamePadObjects", _gamePadObjects);
    data.Read("kbMouseObjects", _kbMouseObjects);
    data.Read("touchObjects", _touchObjects);
}

void ActiveControlBehaviour::OnEnabled() {
    _controlChanges = InputSystemManager::Instance().FollowControl([this](ControlType control) { ShowOnly(control); });
}

void ActiveControlBehaviour::OnDisabled() {
    // Unsubscribing comes first, so that no later change of control can show objects again after
    // they are hidden.
    _controlChanges.Dispose();
    ShowOnly(std::nullopt);
}

void ActiveControlBehaviour::ShowOnly(std::optional<ControlType> control) const {
    const Objects none;
    // No value equals none of the types and so picks the empty list, which hides everything.
    const auto& shown = control == ControlType::Gamepad         ? _gamePadObjects
                        : control == ControlType::KeyboardMouse ? _kbMouseObjects
                        : control == ControlType::Touch         ? _touchObjects
                                                                : none;
    for (const auto* objects : {&_gamePadObjects, &_kbMouseObjects, &_touchObjects}) {
        for (const auto& object : *objects) {
            if (object) {
                // Membership in the shown list decides, not the list being walked. An object
                // listed for both gamepad and keyboard therefore stays active under either,
                // whatever the order of the lists.
                object->SetActive(std::ranges::count(shown, object) > 0);
            }
        }
    }
}

Subscription UiEnterExitDetector::AddEnterExitEventsDetector(SceneObject& object, std::function<void()> enter,
                                                             std::function<void()> exit) {
    auto* present = object.Get<UiEnterExitDetector>();
    auto& detector = present ? *present : object.Add<UiEnterExitDetector>();
    // Either action may be empty and is then skipped.
    return detector._hoverChanged.Subscribe([enter = std::move(enter), exit = std::move(exit)](bool isHovered) {
        if (const auto& action = isHovered ? enter : exit) {
            action();
        }
    });
}

void UiEnterExitDetector::OnPointerEnter(PointerEventData&) {
    const auto* control = Owner().Get<Selectable>();
    // With an exit at 10.0 s, a return at 10.1 s is dropped and one at 10.3 s is reported. A
    // dropped entry is not raised later.
    if (control && control->IsInteractable() && Time().Now() - _lastExitTime >= FilterDelay) {
        _hoverChanged.Raise(true);
    }
}

void UiEnterExitDetector::OnPointerExit(PointerEventData&) {
    _lastExitTime = Time().Now();
    // Raised without the checks made on entry, so subscribers must accept a leave that no enter
    // came before.
    _hoverChanged.Raise(false);
}

void UiButtonTooltip::Read(Field& data) {
    data.Read("hotKeys", _hotKeys);
    data.Read("button", _button);
    data.Read("additionalInfo", _additionalInfo);
    data.Read("onlyWhenHighlighted", _onlyWhenHighlighted);
}

void UiButtonTooltip::OnStarted() {
    // An image without a sprite has nothing to show, so the whole object is switched off and no
    // action is created.
    if (const auto* image = Owner().Get<Image>(); image && !image->GetSprite()) {
        Show(false);
        return Owner().SetActive(false);
    }
    Show(!_onlyWhenHighlighted);
    if (_onlyWhenHighlighted && _button) {
        _hovering = UiEnterExitDetector::AddEnterExitEventsDetector(
            _button->Owner(), [this] { Show(true); }, [this] { Show(false); });
    }
    _action = InputSystemManager::Instance().InputSystem().CreateAction("HotKey." + Owner().Name(), _hotKeys);
}

void UiButtonTooltip::OnUpdate() {
    // The order matters: _action is null until OnStarted has run to its end, and _isShown is false
    // whenever it stopped early.
    if (_isShown && _button && _action->WasPressed()) {
        _button->OnClick.Invoke();
    }
}

void UiButtonTooltip::Show(bool isShown) {
    _isShown = isShown;
    if (auto* image = Owner().Get<Image>()) {
        image->SetEnabled(isShown);
    }
    if (_additionalInfo) {
        _additionalInfo->SetActive(isShown);
    }
}

void UiHoverFrame::Read(Field& data) {
    data.Read("target", _target);
    data.Read("vibrateOnActivate", _vibrateOnActivate);
}

void UiHoverFrame::OnStarted() {
    Show(false);
    if (!_target) {
        return Owner().SetActive(false);
    }
    _hovering = UiEnterExitDetector::AddEnterExitEventsDetector(
        _target->Owner(), [this] { Show(true); }, [this] { Show(false); });
}

void UiHoverFrame::Show(bool isShown) const {
    auto& manager = InputSystemManager::Instance();
    // The control type is read only at this moment; a switch during hovering shows at the next
    // enter or exit.
    const bool isFramed = isShown && manager.IsGamepadControl();
    if (auto* frame = Owner().Get<Image>()) {
        frame->SetEnabled(isFramed);
    }
    if (isFramed && _vibrateOnActivate && manager.Settings().VibrateOnHover) {
        manager.Vibrator.Vibrate(300, 0.3f, 0.4f);
    }
}

}  // namespace Korvath::Device
