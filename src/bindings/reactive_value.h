#pragma once

#include <functional>

#include "bindings/dispatcher.h"

namespace Korvath::Bindings {

/// A value with a change signal of its own, outside any view model.
template <typename T>
class ReactiveValue : public virtual IMutableProperty<T> {
public:
    using Comparer = std::function<bool(const T&, const T&)>;

    /// Without a comparer every write notifies.
    explicit ReactiveValue(Comparer comparer = nullptr) : _comparer(std::move(comparer)) {}

    [[nodiscard]] T Value() const override { return _value; }
    void SetValue(T value) override {
        if (!_comparer || !_comparer(_value, value)) {
            _value = std::move(value);
            Dispatcher.Dispatch();
        }
    }
    Subscription Subscribe(Subscriber subscriber) override { return Dispatcher.Subscribe(std::move(subscriber)); }

    Bindings::Dispatcher Dispatcher;

private:
    Comparer _comparer;
    T _value{};
};

/// A reactive value that compares as view-model properties do, unless it is told otherwise.
template <typename T>
class ComparedValue final : public ReactiveValue<T> {
public:
    explicit ComparedValue(typename ReactiveValue<T>::Comparer comparer = Comparison::Equals<T>)
        : ReactiveValue<T>(std::move(comparer)) {}
};

using ReactiveBoolean = ComparedValue<bool>;
using ReactiveInteger = ComparedValue<int>;
using ReactiveFloat = ComparedValue<float>;
using ReactiveString = ComparedValue<OptionalString>;

}  // namespace Korvath::Bindings
