#pragma once

#include <bitset>
#include <deque>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "engine/maths.h"
#include "platform/disposable.h"

namespace Korvath::Engine {

enum class MouseButton { Left, Right, Middle };
enum class Key { Escape, Enter, Backspace };
enum class CursorLockMode { None, Locked, Confined };
enum class TouchPhase { Began, Held, Ended };

struct Touch {
    /// Small and not negative; free for another finger once this one has ended.
    int FingerId = 0;
    TouchPhase Phase = TouchPhase::Began;
    Vector2 Position{};
    float Radius = 1;
};

/// What a window, or a test, tells the engine. Positions are pixels from the lower left corner of the screen.
namespace InputEvents {

struct MouseMoved {
    Vector2 Position{};
};
struct MouseButtonChanged {
    MouseButton Button = MouseButton::Left;
    bool IsDown = false;
};
struct WheelTurned {
    /// In notches; up and right are positive.
    Vector2 Delta{};
};
struct KeyChanged {
    Engine::Key Key = Key::Escape;
    bool IsDown = false;
};
struct TextTyped {
    std::string Text;
};

}  // namespace InputEvents

using InputEvent = std::variant<InputEvents::MouseMoved, InputEvents::MouseButtonChanged, InputEvents::WheelTurned,
                                InputEvents::KeyChanged, InputEvents::TextTyped, Touch>;

/// The mouse, the touches and the keys, as they stand for this frame.
class InputState {
public:
    InputState();

    /// Takes effect at the start of a frame. A press or release ends that frame's share of the queue, so that a quick
    /// tap on a slow machine is still seen, and at the place where it happened.
    void Post(InputEvent event) { _queue.push_back(std::move(event)); }

    [[nodiscard]] Vector2 MousePosition() const { return _mousePosition; }
    /// Where the mouse or a finger was last.
    [[nodiscard]] Vector2 PointerPosition() const { return _pointerPosition; }
    [[nodiscard]] Vector2 WheelDelta() const { return _wheelDelta; }
    [[nodiscard]] bool IsHeld(MouseButton button) const { return _buttons.Held[static_cast<int>(button)]; }
    [[nodiscard]] bool WasPressed(MouseButton button) const { return _buttons.Pressed[static_cast<int>(button)]; }
    [[nodiscard]] bool WasReleased(MouseButton button) const { return _buttons.Released[static_cast<int>(button)]; }

    [[nodiscard]] bool IsHeld(Key key) const { return _keys.Held[static_cast<int>(key)]; }
    /// Also true for each repeat of a held key.
    [[nodiscard]] bool WasPressed(Key key) const { return _keys.Pressed[static_cast<int>(key)]; }
    [[nodiscard]] const std::string& TypedText() const { return _typedText; }

    /// Oldest first. A touch that ends is listed for one last frame.
    [[nodiscard]] std::span<const Touch> Touches() const { return _touches; }
    [[nodiscard]] int TouchCount() const { return static_cast<int>(_touches.size()); }

    bool IsMousePresent = true;
    bool IsTouchSupported = false;
    /// The oldest finger also moves the mouse and holds its left button.
    bool SimulateMouseWithTouches = true;
    CursorLockMode CursorLock = CursorLockMode::None;

private:
    struct Switches {
        std::bitset<8> Held;
        std::bitset<8> Pressed;
        std::bitset<8> Released;

        void Set(int index, bool isDown);
    };

    void BeginFrame();
    /// True when the event has to be the last of its frame.
    bool Apply(const InputEvent& event);
    bool ApplyTouch(const Touch& touch);

    std::deque<InputEvent> _queue;
    Vector2 _mousePosition{-1, -1};
    Vector2 _pointerPosition{-1, -1};
    Vector2 _wheelDelta{};
    Switches _buttons;
    Switches _keys;
    std::string _typedText;
    std::vector<Touch> _touches;
    Subscription _frames;
};

/// The input of the running engine. Main thread only.
[[nodiscard]] InputState& Input();

}  // namespace Korvath::Engine
