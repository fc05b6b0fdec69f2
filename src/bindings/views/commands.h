#pragma once

#include "bindings/views/applicator.h"
#include "bindings/views/read_tuple.h"

// Commands carry what the player does into a view model. One whose binding does not resolve does nothing.
namespace Korvath::Bindings {

/// Fires its event when a wired "Dispatch" arrives.
class DispatchEventCommand final : public Engine::Component {
public:
    void Read(Engine::Field& data) override { data.ReadShort("target", _target); }
    bool OnMessage(std::string_view method, std::string_view argument) override;

    void Dispatch() const { _target.Dispatch(); }

private:
    EventBinding _target;
};

/// Fires its event at each click of the button on its object.
class ButtonCommand final : public Engine::Component {
public:
    void Read(Engine::Field& data) override { data.ReadShort("target", _target); }

    void Dispatch() const { _target.Dispatch(); }

private:
    void OnEnabled() override;
    void OnDisabled() override { _subscription.Dispose(); }

    EventBinding _target;
    Subscription _subscription;
};

/// Fires its event at each notification of any other property.
class RedirectEventCommand final : public SubscriberComponent {
public:
    void Read(Engine::Field& data) override { ReadTuple(data, Named("source", _source), Named("target", _target)); }
    void OnChanged() override { _target.Dispatch(); }

private:
    void OnEnabled() override;
    void OnDisabled() override { _subscription.Dispose(); }

    Binding _source;
    EventBinding _target;
    Subscription _subscription;
};

/// Copies a value into a property of the same type when a wired "Set" arrives.
class RedirectValueCommand final : public Engine::Component {
public:
    void Read(Engine::Field& data) override { ReadTuple(data, Named("source", _source), Named("target", _target)); }
    bool OnMessage(std::string_view method, std::string_view argument) override;

    void Set() const;

private:
    ValueBinding _source;
    ValueBinding _target;
};

/// Writes the argument of a wired "Set".
class SetValueCommand final : public Engine::Component {
public:
    void Read(Engine::Field& data) override { data.ReadShort("target", _target); }
    bool OnMessage(std::string_view method, std::string_view argument) override;

    /// A value of another type than the target's is ignored.
    void Set(const Boxed& value) const;

private:
    ValueBinding _target;
};

}  // namespace Korvath::Bindings
