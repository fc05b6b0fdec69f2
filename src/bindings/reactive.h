#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/disposable.h"

// What changes, and who hears of it. Everything in `Bindings` is for the main thread only.
namespace Korvath::Bindings {

/// The value of a string property. An absent string differs from an empty one.
using OptionalString = std::optional<std::string>;

class ISubscriber {
public:
    virtual ~ISubscriber() = default;
    virtual void OnChanged() = 0;
    /// Names the subscriber in the warning about a leaked subscription.
    [[nodiscard]] virtual std::string ToString() const { return "Subscriber"; }
};

class AnonymousSubscriber final : public ISubscriber {
public:
    explicit AnonymousSubscriber(std::function<void()> action) : _action(std::move(action)) {}

    void OnChanged() override {
        if (_action) {
            _action();
        }
    }
    [[nodiscard]] std::string ToString() const override { return "AnonymousSubscriber"; }

private:
    std::function<void()> _action;
};

/// What is handed to `Subscribe`: an action, a shared subscriber, or one that outlives its subscription.
struct Subscriber {
    Subscriber() = default;
    template <std::invocable Action>
    Subscriber(Action action) : Target(FromAction(std::move(action))) {}
    template <std::derived_from<ISubscriber> T>
    Subscriber(std::shared_ptr<T> shared) : Target(std::move(shared)) {}
    Subscriber(ISubscriber& borrowed) : Target(std::shared_ptr<void>(), &borrowed) {}

    /// Null for a missing subscriber or an empty action.
    std::shared_ptr<ISubscriber> Target;

private:
    static std::shared_ptr<ISubscriber> FromAction(std::function<void()> action);
};

class IReactive {
public:
    virtual ~IReactive() = default;
    /// The subscriber hears of later changes only. The subscription may outlive its source.
    virtual Subscription Subscribe(Subscriber subscriber) = 0;
};

template <typename T>
class IProperty : public virtual IReactive {
public:
    using ValueType = T;

    [[nodiscard]] virtual T Value() const = 0;
};

template <typename T>
class IMutableProperty : public IProperty<T> {
public:
    /// Notifies only on a real change.
    virtual void SetValue(T value) = 0;
};

template <typename T>
class IParameterizedEvent : public virtual IReactive {
public:
    /// Stores the value and notifies, changed or not.
    virtual void Dispatch(T value) = 0;
};

class IEvent : public virtual IReactive {
public:
    virtual void Dispatch() = 0;
};

// What a presenter keeps. A property stays usable after its view model is gone; it then notifies nobody.
using BooleanProperty = std::shared_ptr<IMutableProperty<bool>>;
using IntegerProperty = std::shared_ptr<IMutableProperty<int>>;
using FloatProperty = std::shared_ptr<IMutableProperty<float>>;
using StringProperty = std::shared_ptr<IMutableProperty<OptionalString>>;
using EventProperty = std::shared_ptr<IEvent>;

/// The tests that decide whether a value has really changed.
namespace Comparison {

/// Equal within a millionth of the larger magnitude. NaN equals nothing.
[[nodiscard]] bool Float(float x, float y);
[[nodiscard]] inline bool String(const OptionalString& x, const OptionalString& y) {
    return x == y;
}

/// `Float` for floats, exact for everything else.
template <typename T>
[[nodiscard]] bool Equals(const T& x, const T& y) {
    if constexpr (std::is_same_v<T, float>) {
        return Float(x, y);
    } else {
        return x == y;
    }
}

}  // namespace Comparison

inline namespace ReactiveExtensions {

/// The value if `reactive` is a property of `T`.
template <typename T>
[[nodiscard]] T GetValueOrDefault(const IReactive* reactive, T defaultValue = {}) {
    const auto* property = dynamic_cast<const IProperty<T>*>(reactive);
    return property ? property->Value() : std::move(defaultValue);
}

/// False for a missing property or value, and for a property of another type.
template <typename T>
[[nodiscard]] bool EqualsValue(const IReactive* reactive, const T& value) {
    if constexpr (std::is_same_v<T, OptionalString>) {
        if (!value) {
            return false;
        }
    }
    const auto* property = dynamic_cast<const IProperty<T>*>(reactive);
    return property && Comparison::Equals(property->Value(), value);
}

/// Throws `ArgumentNullException` for a missing source.
Subscription Subscribe(const std::shared_ptr<IReactive>& reactive, Subscriber subscriber);

/// Hands the action each new value.
template <typename T, std::invocable<T> Action>
Subscription Subscribe(IProperty<T>& property, Action action) {
    return property.Subscribe([&property, action = std::move(action)]() mutable { action(property.Value()); });
}

/// Points `holder` at a new source. It keeps the old one when the source or the subscriber is missing.
void Retain(Subscription& holder, const std::shared_ptr<IReactive>& reactive, Subscriber subscriber);

}  // namespace ReactiveExtensions
}  // namespace Korvath::Bindings
