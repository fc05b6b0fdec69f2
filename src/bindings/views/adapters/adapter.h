#pragma once

#include "bindings/lifetime.h"
#include "bindings/views/binding.h"
#include "bindings/views/read_tuple.h"

namespace Korvath::Bindings {

/// A view model of one derived property. That is named by the suffix of the component's key, as in
/// `"ToStringAdapter#caption"`, or by "alias", and is "Result" otherwise. It is kept current only while enabled.
class Adapter : public SelfDescribingViewModel, public ISubscriber {
public:
    /// Takes the alias, and leaves the rest to `ReadFields`.
    void Read(Engine::Field& data) final;

    [[nodiscard]] PropertyKey Key() const { return _key; }
    [[nodiscard]] std::shared_ptr<IReactive> LookupProperty(const PropertyKey& key) const final;
    void GetProperties(std::vector<PropertyKey>& properties) const final { properties.push_back(_key); }

    /// Recomputes, and notifies if the value has changed.
    void OnChanged() final;
    [[nodiscard]] std::string ToString() const override;

protected:
    /// The property that is handed out. It is apart from the component, so that it can outlive it.
    struct Output : virtual IReactive {
        Dispatcher Signal = DispatchersPool::Shared().Retain();

        Subscription Subscribe(Subscriber subscriber) final { return Signal.Subscribe(std::move(subscriber)); }
    };

    Adapter(PropertyType resultType, std::shared_ptr<Output> output);

    virtual void ReadFields(Engine::Field&) {}
    /// Subscribes to the sources.
    virtual void Bind() = 0;
    /// True when the value has changed.
    virtual bool CheckChanges() = 0;

    // These last until the adapter is disabled. What is unbound is ignored.
    void Subscribe(const Binding& source) { _lifetime.Retain(source.LookupProperty(), *this); }
    void Subscribe(const ValueBindingArray& sources);
    void Subscribe(IReactive& source) { _lifetime.Retain(source, *this); }
    void Retain(Subscription subscription) { _lifetime.Retain(std::move(subscription)); }
    [[nodiscard]] ILifetime& Lifetime() { return _lifetime; }

    [[nodiscard]] Output& Result() const { return *_output; }

    void OnEnabled() override;
    void OnDisabled() override { _lifetime.Release(); }
    void OnDestroyed() override;

private:
    PropertyKey _key;
    std::shared_ptr<Output> _output;
    DisposableCollection _lifetime;
};

/// The base of adapters whose result is a value: override `ReadFields`, `Bind` and `Evaluate`.
template <typename T>
class PropertyAdapter : public Adapter {
public:
    using Comparer = bool (*)(const T&, const T&);

    /// As last computed.
    [[nodiscard]] T Value() const { return Stored(); }

protected:
    explicit PropertyAdapter(Comparer comparer = Comparison::Equals<T>)
        : Adapter(PropertyTypeOf<T>, std::make_shared<ValueOutput>()), _comparer(comparer) {}

    virtual T Evaluate() = 0;

    bool CheckChanges() override {
        auto value = Evaluate();
        if (_comparer(value, Stored())) {
            return false;
        }
        Stored() = std::move(value);
        return true;
    }

private:
    struct ValueOutput final : Output, IProperty<T> {
        T Stored{};

        T Value() const override { return Stored; }
    };

    T& Stored() const { return static_cast<ValueOutput&>(Result()).Stored; }

    Comparer _comparer;
};

using BooleanPropertyAdapter = PropertyAdapter<bool>;
using IntegerPropertyAdapter = PropertyAdapter<int>;
using FloatPropertyAdapter = PropertyAdapter<float>;
using StringPropertyAdapter = PropertyAdapter<OptionalString>;

/// The base of adapters that show a bound collection in another way. Unbound, the result is empty.
class CollectionAdapter : public Adapter {
public:
    [[nodiscard]] int Length() const;
    /// Null when unbound.
    [[nodiscard]] std::shared_ptr<IViewModel> GetItem(int index) const;
    [[nodiscard]] const ISchema* GetNestedSchema(const PropertyKey& key) const final;

protected:
    CollectionAdapter();

    void ReadFields(Engine::Field& data) override { data.ReadShort("collection", _collection); }

    /// `source` is null when unbound.
    virtual bool CheckSourceChanges(const ICollection* source) = 0;
    [[nodiscard]] virtual int GetLength(const ICollection& source) const = 0;
    [[nodiscard]] virtual std::shared_ptr<IViewModel> GetSourceItem(const ICollection& source, int index) const = 0;

private:
    struct CollectionOutput;

    void Bind() final { Subscribe(_collection); }
    bool CheckChanges() final { return CheckSourceChanges(_collection.BoundCollection().get()); }

    CollectionBinding _collection;
};

}  // namespace Korvath::Bindings
