#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bindings/views/key_pattern.h"
#include "bindings/views/view_models.h"
#include "platform/event.h"

namespace Korvath::Bindings {

class ConditionExpression;

/// Names one property of one view model. A component takes it as any other field, `data.Read("source", _source)`;
/// docs/bindings.md has the authored forms.
///
/// An authored path settles on the nearest view model that offers it, at its first use. The property itself is looked
/// up at every read, so the binding follows an item view from item to item. What is missing reads as absent.
class Binding {
public:
    Binding() = default;
    Binding(ViewModelBase& viewModel, NameId propertyName, PropertyType propertyType);
    virtual ~Binding() = default;

    virtual void Read(Engine::Field& data);

    /// Null when there is none, or it has been destroyed.
    [[nodiscard]] ViewModelBase* ViewModel() const;
    [[nodiscard]] PropertyKey Key() const;
    [[nodiscard]] Bindings::PropertyType PropertyType() const { return Key().Type; }

    [[nodiscard]] std::shared_ptr<IReactive> LookupProperty() const;
    /// The schema of the bound collection's items, or null.
    [[nodiscard]] const ISchema* Schema() const;

    /// Whether both name the same property.
    [[nodiscard]] bool Equals(const Binding& other) const;
    [[nodiscard]] std::string ToString() const;

    /// Raised, with the object and the path, whenever an authored path finds no view model. It is no failure at run
    /// time; tests of authored screens listen for it to catch misspellings.
    static Event<const Engine::SceneObject&, std::string_view>& Unresolved();

protected:
    explicit Binding(KeyPattern pattern) : _pattern(pattern) {}

    template <typename T>
    [[nodiscard]] std::shared_ptr<T> LookupAs() const {
        return std::dynamic_pointer_cast<T>(LookupProperty());
    }

    /// Makes this a Boolean that is computed from another property.
    void SetCondition(std::shared_ptr<ConditionExpression> condition);

private:
    friend class ConditionExpression;

    void ReadPath(const Engine::Field& data, std::string_view path);
    void SetConstant(const Engine::Field& data, Boxed value);
    void Resolve() const;

    KeyPattern _pattern;
    /// The component that holds this binding, and the object at which its search starts if that is another.
    Engine::Ref<Engine::Component> _reader;
    Engine::Ref<Engine::SceneObject> _from;
    int _matchesToSkip = 0;
    /// What stands in for the property of a view model.
    std::shared_ptr<IReactive> _constant;
    std::shared_ptr<ConditionExpression> _condition;

    mutable Engine::Ref<ViewModelBase> _viewModel;
    mutable PropertyKey _key;
    mutable bool _needsSearch = false;
};

class EventBinding : public Binding {
public:
    using Binding::Binding;
    EventBinding() : Binding({PropertyType::Event}) {}

    [[nodiscard]] std::shared_ptr<IEvent> BoundEvent() const { return LookupAs<IEvent>(); }
    /// Does nothing when unbound.
    void Dispatch() const;
};

class CollectionBinding : public Binding {
public:
    using Binding::Binding;
    CollectionBinding() : Binding({PropertyType::Collection}) {}

    [[nodiscard]] std::shared_ptr<ICollection> BoundCollection() const { return LookupAs<ICollection>(); }
};

/// None for events and collections. Throws `InvalidCastException` when the property is not of that type.
[[nodiscard]] Boxed BoxProperty(const IReactive& property, PropertyType type);

/// A binding to a value of any type.
class ValueBinding : public Binding {
public:
    using Binding::Binding;

    /// None when unbound, and for events and collections.
    [[nodiscard]] virtual Boxed BoxedValue() const;
    /// Whether both are bound, and their values are of one type and equal.
    [[nodiscard]] bool Equals(const ValueBinding& other) const;
};

template <typename T>
class TypedValueBinding : public ValueBinding {
public:
    using ValueBinding::ValueBinding;
    TypedValueBinding() : ValueBinding({PropertyTypeOf<T>}) {}

    void Read(Engine::Field& data) override;

    [[nodiscard]] std::shared_ptr<IProperty<T>> BoundProperty() const { return LookupAs<IProperty<T>>(); }
    [[nodiscard]] T GetValueOrDefault(T defaultValue) const {
        return Bindings::GetValueOrDefault(LookupProperty().get(), std::move(defaultValue));
    }
    [[nodiscard]] T GetValueOrDefault() const { return GetValueOrDefault(Fallback); }
    [[nodiscard]] Boxed BoxedValue() const override { return Box(GetValueOrDefault()); }

    T Fallback{};
};

extern template class TypedValueBinding<bool>;
extern template class TypedValueBinding<int>;
extern template class TypedValueBinding<float>;
extern template class TypedValueBinding<OptionalString>;

using BooleanBinding = TypedValueBinding<bool>;
using IntegerBinding = TypedValueBinding<int>;
using FloatBinding = TypedValueBinding<float>;
using StringBinding = TypedValueBinding<OptionalString>;

using BooleanEventBinding = BooleanBinding;
using IntegerEventBinding = IntegerBinding;
using FloatEventBinding = FloatBinding;
using StringEventBinding = StringBinding;

/// Reads anything as a float: a Boolean as 1 or 0, a string by parsing it, a collection as its length.
class NumericBinding : public ValueBinding {
public:
    using ValueBinding::ValueBinding;

    void Read(Engine::Field& data) override;

    [[nodiscard]] float GetValueOrDefault(float defaultValue) const;
    [[nodiscard]] float GetValueOrDefault() const { return GetValueOrDefault(Fallback); }
    [[nodiscard]] Boxed BoxedValue() const override { return GetValueOrDefault(); }

    float Fallback = 0;
};

/// Fires a value as an event: its subscribers hear of it even if it is the same.
template <typename T>
struct ValueEvent {
    TypedValueBinding<T> Source;

    void Read(Engine::Field& data) { Source.Read(data); }

    /// Throws `MissingObjectException` when unbound, and `InvalidCastException` when the property is no such event.
    void Dispatch(T value) const {
        const auto property = Source.BoundProperty();
        if (!property) {
            Engine::ThrowMissingObject();
        }
        auto* event = dynamic_cast<IParameterizedEvent<T>*>(property.get());
        if (!event) {
            ThrowInvalidCast();
        }
        event->Dispatch(std::move(value));
    }
};

using BoolEvent = ValueEvent<bool>;
using IntEvent = ValueEvent<int>;
using FloatEvent = ValueEvent<float>;
using StringEvent = ValueEvent<OptionalString>;

/// The arguments of a format.
class ValueBindingArray {
public:
    void Read(Engine::Field& data) { ReadValue(data, _values); }

    [[nodiscard]] int Count() const { return static_cast<int>(_values.size()); }
    [[nodiscard]] const ValueBinding& Item(int index) const;
    [[nodiscard]] auto begin() const { return _values.begin(); }
    [[nodiscard]] auto end() const { return _values.end(); }

    /// The present values, for `FormatBoxed`. They last until the next call.
    [[nodiscard]] std::span<const Boxed> BoxedValues();

private:
    std::vector<ValueBinding> _values;
    std::vector<Boxed> _cachedValues;
};

/// A Boolean that tests one bound property; false while that is missing.
class ConditionExpression final : public ValueExpression<bool> {
public:
    ConditionExpression(ValueBinding source, Condition condition)
        : _source(std::move(source)), _condition(std::move(condition)) {}
    /// From a text such as "level >= 3"; see `ConditionText`.
    [[nodiscard]] static std::shared_ptr<ConditionExpression> Read(Engine::Field& data);

    [[nodiscard]] bool Value() const override;
    [[nodiscard]] const ValueBinding& Source() const { return _source; }

private:
    void Bind() override { Lifetime().Retain(_source.LookupProperty(), *this); }

    ValueBinding _source;
    Condition _condition;
};

/// Offers properties of other view models under new names: `"MappingViewModel": {"price": "upgrade/price"}`.
class MappingViewModel final : public SelfDescribingViewModel {
public:
    void Read(Engine::Field& data) override;
    [[nodiscard]] std::shared_ptr<IReactive> LookupProperty(const PropertyKey& key) const override;
    void GetProperties(std::vector<PropertyKey>& properties) const override;

private:
    struct Link {
        NameId Id;
        Binding Source;

        [[nodiscard]] PropertyKey Key() const { return {Id, Source.PropertyType()}; }
    };

    std::vector<Link> _links;
};

}  // namespace Korvath::Bindings
