#pragma once

#include "engine/scene/scene_object.h"
#include "engine/ui/input.h"
#include "platform/unhandled.h"

namespace Korvath::Engine {

/// One pointer, as the event system follows it. Positions are pixels from the lower left corner of the screen.
struct PointerEventData {
    /// A finger's id, or -1, -2 and -3 for the mouse's buttons.
    int PointerId = -1;
    MouseButton Button = MouseButton::Left;
    Vector2 Position{};
    /// Since the last frame.
    Vector2 Delta{};
    Vector2 ScrollDelta{};
    Vector2 PressPosition{};

    /// What is under the pointer now, and what was when it went down.
    Ref<SceneObject> CurrentRaycast;
    Ref<SceneObject> PressRaycast;
    /// Who took the press, and who takes the drag.
    Ref<SceneObject> PointerPress;
    Ref<SceneObject> PointerDrag;
    /// The objects that it has entered.
    std::vector<Ref<SceneObject>> Hovered;

    bool IsEligibleForClick = false;
    bool IsDragging = false;
    bool UseDragThreshold = true;
    /// Rises with presses on one object that follow each other within 0.3 seconds.
    int ClickCount = 0;
    double ClickTime = 0;
    Ref<SceneObject> LastPress;

    /// A handler's note to those after it.
    bool IsUsed = false;
    void Reset() { IsUsed = false; }
};

// A running component gets the events whose interface it implements. Enter and exit reach the object under the pointer
// and all its parents; the other pointer events reach the nearest of them that has a handler.
#define KORVATH_UI_HANDLER(Name, ...)           \
    class I##Name##Handler {                    \
    public:                                     \
        virtual ~I##Name##Handler() = default;  \
        virtual void On##Name(__VA_ARGS__) = 0; \
    }

KORVATH_UI_HANDLER(PointerEnter, PointerEventData& pointer);
KORVATH_UI_HANDLER(PointerExit, PointerEventData& pointer);
KORVATH_UI_HANDLER(PointerDown, PointerEventData& pointer);
/// Goes to whoever took the press: at the release, or when a parent starts to drag.
KORVATH_UI_HANDLER(PointerUp, PointerEventData& pointer);
KORVATH_UI_HANDLER(PointerClick, PointerEventData& pointer);
/// This, the beginning and the end of a drag go to the object that has the `IDragHandler`.
KORVATH_UI_HANDLER(InitializePotentialDrag, PointerEventData& pointer);
KORVATH_UI_HANDLER(BeginDrag, PointerEventData& pointer);
KORVATH_UI_HANDLER(Drag, PointerEventData& pointer);
KORVATH_UI_HANDLER(EndDrag, PointerEventData& pointer);
KORVATH_UI_HANDLER(Drop, PointerEventData& pointer);
KORVATH_UI_HANDLER(Scroll, PointerEventData& pointer);
KORVATH_UI_HANDLER(Select);
KORVATH_UI_HANDLER(Deselect);
/// Once a frame, to the selected object.
KORVATH_UI_HANDLER(UpdateSelected);

#undef KORVATH_UI_HANDLER

namespace UiEvents {

/// Calls the running handlers on the object, which may be null. A handler's failure is logged.
template <typename Handler, typename... Pointer>
void Send(SceneObject* object, void (Handler::*method)(Pointer&...), Pointer&... pointer) {
    for (std::size_t i = 0; object && i < object->Components().size(); ++i) {
        auto& component = *object->Components()[i];
        if (auto* handler = component.IsRunning() ? dynamic_cast<Handler*>(&component) : nullptr) {
            RunGuarded([&] { (handler->*method)(pointer...); });
        }
    }
}

/// The object or its nearest parent with a running handler; null if there is none.
template <typename Handler>
[[nodiscard]] SceneObject* FindHandler(SceneObject* object) {
    for (; object; object = object->Parent()) {
        for (const auto& component : object->Components()) {
            if (component->IsRunning() && dynamic_cast<Handler*>(component.get())) {
                return object;
            }
        }
    }
    return nullptr;
}

}  // namespace UiEvents
}  // namespace Korvath::Engine
