#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/field.h"
#include "engine/scene/scene_object.h"
#include "platform/event.h"

namespace Korvath::Engine {

/// A call that data has wired to an event: "Dispatch" for a component of the same object, or
/// {"target": "Panel", "call": "SetActive", "argument": false}. It arrives as `Component::OnMessage`, with the event's
/// own value unless an argument is given. Every object also knows "SetActive", and every component "SetEnabled".
class WiredCall {
public:
    void Read(Field& data);
    /// Does nothing once the target is gone. Throws `InvalidOperationException` when it does not know the method.
    void Invoke(std::string_view eventValue) const;

    /// Values travel as text: "true" or "false", a number that reads back the same, "x y".
    [[nodiscard]] static std::string ToText() { return {}; }
    [[nodiscard]] static std::string ToText(bool value) { return value ? "true" : "false"; }
    [[nodiscard]] static std::string ToText(int value);
    [[nodiscard]] static std::string ToText(float value);
    [[nodiscard]] static std::string ToText(Vector2 value) { return ToText(value.x) + " " + ToText(value.y); }
    [[nodiscard]] static std::string ToText(const std::string& value) { return value; }

private:
    Ref<Object> _target;
    std::string _method;
    std::optional<std::string> _argument;
};

/// An event, with one value or none, that code subscribes to and data wires calls to. The wired calls come first.
template <typename... Value>
class UiEvent {
public:
    /// One call or an array of them.
    void Read(Field& data) { data.Into(_calls); }

    Subscription Subscribe(std::function<void(Value...)> action) { return _listeners.Subscribe(std::move(action)); }

    void Invoke(Value... value) const {
        for (const auto& call : _calls) {
            call.Invoke(WiredCall::ToText(value...));
        }
        _listeners.Raise(value...);
    }

private:
    std::vector<WiredCall> _calls;
    Event<Value...> _listeners;
};

}  // namespace Korvath::Engine
