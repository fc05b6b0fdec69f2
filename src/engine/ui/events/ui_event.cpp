/*
 * Turns a wired call from data into an action on a scene object or component. Reading stores
 * target, method and argument once; invoking looks the target up again each time, handles the two
 * built-in switches itself and offers everything else to the components as a message.
 */
#include "engine/ui/events/ui_event.h"

#include "platform/numbers.h"

namespace Korvath::Engine {

void WiredCall::Read(Field& data) {
    if (!data.ReadShort("call", _method)) {
        data.Require("call", _method);
    }
    // Without a target, the call goes to the owner of whatever is being read.
    if (!data.Read("target", _target) && data.Reader()) {
        _target = data.Reader()->Owner();
    }
    if (auto argument = data.Member("argument")) {
        _argument = argument->IsBoolean()   ? ToText(argument->As<bool>())
                    : argument->IsInteger() ? ToText(argument->As<int>())
                    : argument->IsNumber()  ? ToText(argument->As<float>())
                                            : argument->As<std::string>();
    }
}

void WiredCall::Invoke(std::string_view eventValue) const {
    auto* target = _target.Get();
    if (!target) {
        return;
    }
    const auto argument = _argument ? std::string_view(*_argument) : eventValue;
    // A component as target narrows the message to itself, yet "SetActive" still switches its
    // whole object.
    auto* component = dynamic_cast<Component*>(target);
    auto& object = component ? component->Owner() : static_cast<SceneObject&>(*target);
    if (_method == "SetActive") {
        return object.SetActive(argument == "true");
    }
    if (component && _method == "SetEnabled") {
        return component->SetEnabled(argument == "true");
    }

    bool isKnown = false;
    // A handler may destroy the object or change its components, so both are checked anew on each
    // round.
    for (std::size_t i = 0; object.IsAlive() && i < object.Components().size(); ++i) {
        if (auto& candidate = *object.Components()[i]; !component || &candidate == component) {
            isKnown |= candidate.OnMessage(_method, argument);
        }
    }
    if (!isKnown) {
        throw InvalidOperationException("Nothing on '" + object.Path() + "' answers to '" + _method + "'.");
    }
}

std::string WiredCall::ToText(int value) {
    return Numbers::ToText(value);
}

std::string WiredCall::ToText(float value) {
    return Numbers::ToText(value, "R");
}

}  // namespace Korvath::Engine
