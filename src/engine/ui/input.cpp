/*
 * Turns a queue of posted events into input that stays fixed for a whole frame. Each frame first
 * drops what lasted one frame, then applies events until one is an edge, such as a button change,
 * or the queue is empty; the rest waits. Held states and positions carry over between frames.
 */
#include "engine/ui/input.h"

#include "engine/runtime.h"
#include "platform/overloaded.h"

namespace Korvath::Engine {

InputState::InputState() : _frames(Runtime::Current().On(Phase::Input, [this] { BeginFrame(); })) {}

void InputState::Switches::Set(int index, bool isDown) {
    Held[index] = isDown;
    (isDown ? Pressed : Released)[index] = true;
}

void InputState::BeginFrame() {
    // Keeps what is held and clears the presses and releases of the last frame.
    _buttons = {.Held = _buttons.Held};
    _keys = {.Held = _keys.Held};
    _wheelDelta = {};
    _typedText.clear();
    std::erase_if(_touches, [](const Touch& touch) { return touch.Phase == TouchPhase::Ended; });
    for (auto& touch : _touches) {
        touch.Phase = TouchPhase::Held;
    }

    // The event that ends the frame is still removed. With a move, a press and a release queued,
    // this frame takes the move and the press, the next one the release.
    for (bool isLast = false; !isLast && !_queue.empty(); _queue.pop_front()) {
        isLast = Apply(_queue.front());
    }
}

bool InputState::Apply(const InputEvent& event) {
    using namespace InputEvents;
    return std::visit(Overloaded{
                          [&](const MouseMoved& moved) {
                              _mousePosition = _pointerPosition = moved.Position;
                              return false;
                          },
                          [&](const MouseButtonChanged& changed) {
                              _buttons.Set(static_cast<int>(changed.Button), changed.IsDown);
                              return true;
                          },
                          [&](const WheelTurned& turned) {
                              _wheelDelta += turned.Delta;
                              return false;
                          },
                          [&](const KeyChanged& changed) {
                              _keys.Set(static_cast<int>(changed.Key), changed.IsDown);
                              // A key's release does not end the frame, so it can share one with
                              // the next press.
                              return changed.IsDown;
                          },
                          [&](const TextTyped& typed) {
                              _typedText += typed.Text;
                              return false;
                          },
                          [&](const Touch& touch) { return ApplyTouch(touch); },
                      },
                      event);
}

bool InputState::ApplyTouch(const Touch& touch) {
    auto known = std::ranges::find(_touches, touch.FingerId, &Touch::FingerId);
    if (known == _touches.end()) {
        // Moves and ends of a finger that never began, or has already been dropped, are ignored.
        if (touch.Phase != TouchPhase::Began) {
            return false;
        }
        // New fingers go to the end, which keeps the oldest first; the simulated mouse below
        // relies on that.
        known = _touches.insert(known, touch);
    }
    *known = touch;
    _pointerPosition = touch.Position;

    const bool isEdge = touch.Phase != TouchPhase::Held;
    if (SimulateMouseWithTouches && known == _touches.begin()) {
        _mousePosition = touch.Position;
        if (isEdge) {
            _buttons.Set(static_cast<int>(MouseButton::Left), touch.Phase == TouchPhase::Began);
        }
    }
    return isEdge;
}

InputState& Input() {
    return Runtime::Current().Get<InputState>();
}

}  // namespace Korvath::Engine
