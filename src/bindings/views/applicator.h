#pragma once

#include "bindings/lifetime.h"
#include "bindings/views/binding.h"

namespace Korvath::Bindings {

/// A component that subscribes to properties.
class SubscriberComponent : public Engine::Component, public ISubscriber {
public:
    [[nodiscard]] std::string ToString() const override { return Owner().Path(); }
};

/// Carries one property into its object: when it is enabled and, unless "once", at every change. Unbound, it is idle.
///
/// A new one derives from one of the typed bases below, finds its target in `OnCreated`, and overrides `Apply`. If it
/// has fields of its own, its `Read` calls that of the base.
class Applicator : public SubscriberComponent {
protected:
    void ReadSource(Engine::Field& data, Binding& source);
    /// Applies the present value, and follows the property.
    void Follow(const std::shared_ptr<IReactive>& property);
    void OnDisabled() override { _subscription.Dispose(); }

private:
    bool _once = false;
    Subscription _subscription;
};

template <typename T>
class ValueApplicator : public Applicator {
public:
    void Read(Engine::Field& data) override { ReadSource(data, _source); }
    void OnChanged() final { Apply(_property->Value()); }

protected:
    virtual void Apply(T value) = 0;
    [[nodiscard]] virtual std::shared_ptr<IProperty<T>> Property() const { return _source.BoundProperty(); }

    void OnEnabled() override {
        _property = Property();
        Follow(_property);
    }

private:
    TypedValueBinding<T> _source;
    std::shared_ptr<IProperty<T>> _property;
};

using IntegerApplicator = ValueApplicator<int>;
using FloatApplicator = ValueApplicator<float>;
using StringApplicator = ValueApplicator<OptionalString>;

/// `Apply` receives the value after "inverse".
class BooleanApplicator : public Applicator {
public:
    void Read(Engine::Field& data) override;
    void OnChanged() final { Apply(_source.GetValueOrDefault() != _inverse); }

protected:
    virtual void Apply(bool value) = 0;
    void OnEnabled() override { Follow(_source.BoundProperty()); }

private:
    BooleanBinding _source;
    bool _inverse = false;
};

class AnyValueApplicator : public Applicator {
public:
    void Read(Engine::Field& data) override { ReadSource(data, _source); }
    void OnChanged() final { Apply(_source.BoxedValue()); }

protected:
    virtual void Apply(const Boxed& value) = 0;
    void OnEnabled() override { Follow(_source.LookupProperty()); }

private:
    ValueBinding _source;
};

/// Switches its own object on and off. It listens from creation to destruction, so the object must start out active.
class ActivationApplicator final : public SubscriberComponent {
public:
    void Read(Engine::Field& data) override;
    void OnChanged() override { Owner().SetActive(_source.GetValueOrDefault() != _inverse); }

    // The item object around it calls these, since being switched off and on does not rebind this one.
    void Unbind();
    void Bind();

private:
    void OnCreated() override;
    void OnDestroyed() override { Unbind(); }

    BooleanBinding _source;
    bool _once = false;
    bool _inverse = false;
    bool _hasBeenCreated = false;
    bool _isBound = false;
    Subscription _subscription;
};

/// Keeps an input widget and a property equal, both ways. With "readOnly", input is undone.
template <typename T>
class ValueBound : public SubscriberComponent {
public:
    void Read(Engine::Field& data) override {
        data.ReadShort("source", _source);
        data.Read("readOnly", _readOnly);
    }

    void OnChanged() final {
        const bool wasApplying = std::exchange(_isApplying, true);
        const ScopeExit applied([&] { _isApplying = wasApplying; });
        Apply(_property->Value());
    }

protected:
    virtual void Apply(T value) = 0;
    /// Connects the widget's change event to `Submit`, within `Lifetime`.
    virtual void Bind() = 0;
    [[nodiscard]] ILifetime& Lifetime() { return _lifetime; }

    void Submit(T value) {
        // A widget that clamps what it is given reports that as a change, in the middle of the property's dispatch.
        if (!_isApplying) {
            _readOnly ? OnChanged() : _property->SetValue(std::move(value));
        }
    }

    void OnEnabled() override {
        _property = std::dynamic_pointer_cast<IMutableProperty<T>>(_source.LookupProperty());
        if (_property) {
            OnChanged();
            _lifetime.Retain(_property, *this);
            Bind();
        }
    }
    void OnDisabled() override { _lifetime.Release(); }

private:
    TypedValueBinding<T> _source;
    std::shared_ptr<IMutableProperty<T>> _property;
    bool _readOnly = false;
    bool _isApplying = false;
    DisposableCollection _lifetime;
};

using BooleanBound = ValueBound<bool>;
using IntegerBound = ValueBound<int>;
using FloatBound = ValueBound<float>;
using StringBound = ValueBound<OptionalString>;

}  // namespace Korvath::Bindings
