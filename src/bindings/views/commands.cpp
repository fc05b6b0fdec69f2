#include "bindings/views/commands.h"

#include "bindings/views/registration.h"
#include "engine/ui/widgets/controls.h"
#include "platform/numbers.h"
#include "platform/overloaded.h"

namespace Korvath::Bindings {
namespace {

template <typename T>
void WriteAs(const Binding& target, T value) {
    if (const auto property = std::dynamic_pointer_cast<IMutableProperty<T>>(target.LookupProperty())) {
        property->SetValue(std::move(value));
    }
}

/// None is an absent string.
void Write(const Binding& target, const Boxed& value) {
    std::visit(Overloaded{
                   [&](std::monostate) { WriteAs(target, OptionalString()); },
                   [&](const std::string& text) { WriteAs(target, OptionalString(text)); },
                   [&](auto plain) { WriteAs(target, plain); },
               },
               value);
}

/// Wired calls carry their values as text.
std::optional<Boxed> ParseArgument(std::string_view text, PropertyType type) {
    switch (type) {
        case PropertyType::Boolean:
            return text == "true" || text == "false" ? std::optional<Boxed>(text == "true") : std::nullopt;
        case PropertyType::Integer: return Numbers::TryParseInt(text);
        case PropertyType::Float: return Numbers::TryParseFloat(text);
        default: return std::string(text);
    }
}

}  // namespace

bool DispatchEventCommand::OnMessage(std::string_view method, std::string_view) {
    if (method != "Dispatch") {
        return false;
    }
    Dispatch();
    return true;
}

void ButtonCommand::OnEnabled() {
    if (auto* button = Owner().Get<Engine::Button>()) {
        _subscription = button->OnClick.Subscribe([this] { Dispatch(); });
    }
}

void RedirectEventCommand::OnEnabled() {
    const auto source = _source.LookupProperty();
    if (const auto target = _target.LookupProperty(); target && target != source) {
        Retain(_subscription, source, *this);
    }
}

bool RedirectValueCommand::OnMessage(std::string_view method, std::string_view) {
    if (method != "Set") {
        return false;
    }
    Set();
    return true;
}

void RedirectValueCommand::Set() const {
    if (_source.LookupProperty() && _source.PropertyType() == _target.PropertyType()) {
        Write(_target, _source.BoxedValue());
    }
}

bool SetValueCommand::OnMessage(std::string_view method, std::string_view argument) {
    if (method != "Set") {
        return false;
    }
    if (const auto value = ParseArgument(argument, _target.PropertyType())) {
        Set(*value);
    }
    return true;
}

void SetValueCommand::Set(const Boxed& value) const {
    Write(_target, value);
}

void Detail::RegisterCommands() {
    auto& types = Engine::Types();
    types.Add<ButtonCommand>("ButtonCommand");
    types.Add<DispatchEventCommand>("DispatchEventCommand");
    types.Add<RedirectEventCommand>("RedirectEventCommand");
    types.Add<RedirectValueCommand>("RedirectValueCommand");
    types.Add<SetValueCommand>("SetValueCommand");
}

}  // namespace Korvath::Bindings
