/*
 * Follows the mouse and each finger as a pointer and turns what they do into UI events. `MoveTo`
 * comes first, since it stores the position, the delta and the object underneath that the other
 * steps read. `ProcessMove` then sends enter and exit, `ProcessDrag` sends drags, and
 * `ProcessPress` and `ProcessRelease` deal with selection, clicks and drops. Pointers stay in a
 * map between frames, because clicks, drags and hovering depend on what came before. Handlers can
 * change that state while it is being worked on, so the order of writes and events matters.
 */
#include "engine/ui/events/input_modules.h"

#include "engine/frame_time.h"

namespace Korvath::Engine {
namespace {

using namespace UiEvents;

constexpr double MultiClickSeconds = 0.3;
// Shares the map with the fingers, so no finger may have this id.
constexpr int MousePointerId = -1;

}  // namespace

PointerEventData& PointerInputModule::PointerData(int pointerId) {
    // Creates the pointer on first use and finds the same one afterwards.
    auto& pointer = _pointers[pointerId];
    pointer.PointerId = pointerId;
    return pointer;
}

void PointerInputModule::MoveTo(PointerEventData& pointer, Vector2 position) {
    pointer.Reset();
    // Going from (10, 10) to (13, 10) gives (3, 0), and the new position is stored in the same
    // step.
    pointer.Delta = position - std::exchange(pointer.Position, position);
    pointer.CurrentRaycast = System().Raycast(position);
}

void PointerInputModule::ProcessPress(PointerEventData& pointer, std::optional<Vector2> reportedPosition) {
    auto* under = pointer.CurrentRaycast.Get();
    pointer.IsEligibleForClick = true;
    pointer.IsDragging = false;
    pointer.UseDragThreshold = true;
    // A finger that has just come down has a delta from wherever this pointer was last, which is
    // not a drag.
    pointer.Delta = {};
    pointer.PressPosition = pointer.Position;
    pointer.PressRaycast = under;
    // Comes after `PressPosition`, which keeps the pointer's own position even when handlers are
    // told another.
    pointer.Position = reportedPosition.value_or(pointer.Position);

    // A press that leads to the selected object keeps the selection; another one clears it before
    // the pressed object hears of it and may select anew.
    if (FindHandler<ISelectHandler>(under) != System().SelectedObject()) {
        System().SetSelectedObject(nullptr);
    }

    auto* pressed = FindHandler<IPointerDownHandler>(under);
    // An object that takes only clicks still counts as pressed, so that the release can be matched
    // to it.
    pressed = pressed ? pressed : FindHandler<IPointerClickHandler>(under);
    const double now = Time().UnscaledTime();
    // Measured from the previous press, in unscaled time. Presses on one object at 1.0, 1.2 and
    // 1.6 seconds count 1, 2 and then 1 again.
    const bool isRepeat = pressed == pointer.LastPress.Get() && now - pointer.ClickTime < MultiClickSeconds;
    pointer.ClickCount = isRepeat ? pointer.ClickCount + 1 : 1;
    pointer.ClickTime = now;
    pointer.LastPress = pointer.PointerPress = pressed;
    Send(pressed, &IPointerDownHandler::OnPointerDown, pointer);

    // Only a candidate so far; `ProcessDrag` decides when the drag begins.
    pointer.PointerDrag = FindHandler<IDragHandler>(under);
    Send(pointer.PointerDrag.Get(), &IInitializePotentialDragHandler::OnInitializePotentialDrag, pointer);
}

void PointerInputModule::ProcessRelease(PointerEventData& pointer) {
    Send(pointer.PointerPress.Get(), &IPointerUpHandler::OnPointerUp, pointer);

    auto* under = pointer.CurrentRaycast.Get();
    auto* clicked = FindHandler<IPointerClickHandler>(under);
    // A click needs the same click handler at press and release, so letting go over another button
    // does nothing to either. A drop is sent only when there was no click.
    if (clicked && pointer.IsEligibleForClick &&
        clicked == FindHandler<IPointerClickHandler>(pointer.PointerPress.Get())) {
        Send(clicked, &IPointerClickHandler::OnPointerClick, pointer);
    } else if (pointer.IsDragging) {
        Send(FindHandler<IDropHandler>(under), &IDropHandler::OnDrop, pointer);
    }
    pointer.IsEligibleForClick = false;
    pointer.PointerPress = nullptr;

    if (pointer.IsDragging) {
        Send(pointer.PointerDrag.Get(), &IEndDragHandler::OnEndDrag, pointer);
    }
    pointer.IsDragging = false;
    // Cleared last, so that the drop and end handlers can still read what was dragged.
    pointer.PointerDrag = nullptr;
}

void PointerInputModule::ProcessMove(PointerEventData& pointer) {
    auto* under = pointer.CurrentRaycast.Get();
    auto& hovered = pointer.Hovered;
    // The list holds the object under the pointer and its parents. Moving between two buttons of
    // one panel sends exit to the first and enter to the second, but nothing to the panel. Going
    // backwards, an erased item does not shift those still to be visited.
    for (auto i = hovered.size(); i-- > 0;) {
        if (auto* object = hovered[i].Get(); !object || !under || !under->IsWithin(*object)) {
            hovered.erase(hovered.begin() + static_cast<std::ptrdiff_t>(i));
            Send(object, &IPointerExitHandler::OnPointerExit, pointer);
            // A handler may have switched the module off, which empties the list.
            i = std::min(i, hovered.size());
        }
    }
    for (auto* object = under; object; object = object->Parent()) {
        // Parents that were hovered before are not told again.
        if (std::ranges::find(hovered, object, &Ref<SceneObject>::Get) == hovered.end()) {
            hovered.emplace_back(object);
            Send(object, &IPointerEnterHandler::OnPointerEnter, pointer);
        }
    }
}

void PointerInputModule::ProcessDrag(PointerEventData& pointer) {
    auto* dragged = pointer.PointerDrag.Get();
    if (!dragged || pointer.Delta == Vector2()) {
        return;
    }
    if (!pointer.IsDragging) {
        // Measured from the press and not from the last frame, so a slow movement adds up until it
        // counts as a drag.
        if (pointer.UseDragThreshold && glm::distance(pointer.PressPosition, pointer.Position) < DragThreshold) {
            return;
        }
        pointer.IsDragging = true;
        Send(dragged, &IBeginDragHandler::OnBeginDrag, pointer);

        // A list that scrolls takes the pointer from the button that it went down on.
        if (auto* pressed = pointer.PointerPress.Get(); pressed != dragged) {
            Send(pressed, &IPointerUpHandler::OnPointerUp, pointer);
            pointer.IsEligibleForClick = false;
            pointer.PointerPress = nullptr;
        }
    }
    // Also sent in the frame in which the drag begins, right after `OnBeginDrag`.
    Send(dragged, &IDragHandler::OnDrag, pointer);
}

void PointerInputModule::SendUpdateToSelectedObject() {
    Send(System().SelectedObject(), &IUpdateSelectedHandler::OnUpdateSelected);
}

void PointerInputModule::ClearSelection() {
    for (auto& [id, pointer] : _pointers) {
        // Taken out first, because a handler of this very pointer may be what switched the module off.
        auto last = std::exchange(pointer, {.PointerId = id, .Position = pointer.Position});
        // With nothing underneath, `ProcessMove` sends exit to everything that was hovered.
        // `ProcessRelease` has already ended a press or drag by then.
        last.CurrentRaycast = nullptr;
        ProcessRelease(last);
        ProcessMove(last);
    }
    System().SetSelectedObject(nullptr);
}

bool StandaloneInputModule::IsModuleSupported() const {
    return ForceModuleActive || Input().IsMousePresent || Input().IsTouchSupported;
}

void StandaloneInputModule::Process() {
    SendUpdateToSelectedObject();
    const auto& input = Input();
    for (const auto& touch : input.Touches()) {
        ProcessTouch(touch);
        // Remembers where the mouse stood during the touch, so that it does not take over the
        // hover once the finger is gone.
        _mouseLeftByFinger = input.MousePosition();
    }
    // The mouse stays out until it moves or its left button is held. After the reset the empty
    // value differs from any position, so it is then processed in each frame without touches.
    if (input.TouchCount() == 0 && (_mouseLeftByFinger != input.MousePosition() || input.IsHeld(MouseButton::Left))) {
        _mouseLeftByFinger.reset();
        ProcessMouse();
    }
}

void StandaloneInputModule::ProcessTouch(const Touch& touch) {
    auto& pointer = PointerData(touch.FingerId);
    // Enter events go out before the press, so a new finger hovers an object first and then
    // presses it.
    MoveTo(pointer, touch.Position);
    ProcessMove(pointer);
    ProcessDrag(pointer);
    if (touch.Phase == TouchPhase::Began) {
        ProcessPress(pointer);
    } else if (touch.Phase == TouchPhase::Ended) {
        ProcessRelease(pointer);
        // A lifted finger is over nothing, so the objects it hovered get their exit now.
        pointer.CurrentRaycast = nullptr;
        ProcessMove(pointer);
    }
}

void StandaloneInputModule::ProcessMouse() {
    const auto& input = Input();
    auto& pointer = PointerData(MousePointerId);
    MoveTo(pointer, input.MousePosition());
    ProcessMove(pointer);
    ProcessDrag(pointer);
    if (input.WasPressed(MouseButton::Left)) {
        ProcessPress(pointer);
    }
    // Not an alternative to the press: both can fall into one frame, and in this order they still
    // make a click.
    if (input.WasReleased(MouseButton::Left)) {
        ProcessRelease(pointer);
    }
    pointer.ScrollDelta = input.WheelDelta();
    if (pointer.ScrollDelta != Vector2()) {
        Send(FindHandler<IScrollHandler>(pointer.CurrentRaycast.Get()), &IScrollHandler::OnScroll, pointer);
    }
}

}  // namespace Korvath::Engine
