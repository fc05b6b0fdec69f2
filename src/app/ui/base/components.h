#pragma once

#include "bindings/dispatcher.h"
#include "engine/animation/animator.h"
#include "engine/ui/events/pointer_events.h"
#include "engine/ui/events/ui_event.h"

namespace Korvath::Engine {
class CanvasScaler;
}

namespace Korvath::App {

/// Fires when a pointer has rested on it for a second of real time. Letting go or dragging cancels. Subscribers hear
/// of a long tap after `OnPressed`.
class LongTapButton final : public Engine::Component,
                            public Engine::IPointerDownHandler,
                            public Engine::IPointerUpHandler,
                            public Engine::IBeginDragHandler,
                            public Bindings::ReactiveModel {
public:
    Engine::UiEvent<> OnPressed;

    void Read(Engine::Field& data) override { data.ReadShort("onPressed", OnPressed); }

    void OnPointerDown(Engine::PointerEventData& pointer) override;
    void OnPointerUp(Engine::PointerEventData& pointer) override;
    void OnBeginDrag(Engine::PointerEventData& pointer) override { OnPointerUp(pointer); }

private:
    static constexpr double Duration = 1;

    void OnUpdate() override;
    void OnDisabled() override { _isPressing = false; }

    /// Which pointer is pressing, while one is. The mouse's id is -1, so the id alone cannot tell that none is.
    int _pointerId = 0;
    bool _isPressing = false;
    double _downTime = 0;
};

/// On a screen wider than the reference, enlarges the reference resolution of the scaler beside it so that the safe
/// area holds the whole design. It acts once.
class CustomCanvasScaler final : public Engine::Component {
    void OnCreated() override;

    // The screen when it acted.
    int _swLast = 0;
    int _shLast = 0;
    float _dpiLast = 0;
    Engine::Ref<Engine::CanvasScaler> _canvasScaler;
    /// As authored.
    Engine::Vector2 _referenceResolution{};
    float _extremalCategoryAspect = 0;
};

/// Shrinks its object evenly about its pivot whenever it is wider than its parent, so that a row of more items than
/// there is room for shows each of them whole; one that fits keeps its size.
class ShrinkToParentWidth final : public Engine::Component {
    void OnRectResized() override;
};

/// Tells the looping clips of a timeline whether to go on.
class TimelineController final : public Engine::Component {
public:
    bool IsGoingOn = false;
};

namespace AnimatorParameters {

inline const int Ability = Engine::Animator::StringToHash("ability");
inline const int Speed = Engine::Animator::StringToHash("speed");
inline const int Shoot = Engine::Animator::StringToHash("Shoot");
inline const int Active = Engine::Animator::StringToHash("Active");

}  // namespace AnimatorParameters

/// Lets data name the screens' base components, these, and the applicators of docs/bindings.md.
void RegisterUiBaseTypes();

}  // namespace Korvath::App
