#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "bindings/reactive.h"

namespace Korvath::Bindings {

/// Runs an action when it is first disposed. Unlike that of a `Subscription`, the action may throw.
class DisposeAction final : public IDisposable {
public:
    explicit DisposeAction(std::function<void()> action) : _action(std::move(action)) {}
    [[nodiscard]] static std::shared_ptr<IDisposable> Create(std::function<void()> action);

    void Dispose() override;

private:
    std::function<void()> _action;
};

/// Keeps things until it is released. Whatever is missing is ignored, and calls can be chained.
class ILifetime {
public:
    virtual ~ILifetime() = default;

    virtual ILifetime& Retain(std::shared_ptr<IDisposable> disposable) = 0;
    ILifetime& Retain(Subscription subscription);
    /// Runs the action on release.
    ILifetime& Retain(std::function<void()> disposeAction);

    /// Subscribes until the release: `lifetime.Retain(closeEvent, [this] { Close(); })`.
    ILifetime& Retain(const std::shared_ptr<IReactive>& reactive, Subscriber subscriber);
    ILifetime& Retain(IReactive& reactive, Subscriber subscriber);
    /// The same, for an action that takes the new value.
    template <typename Property, std::invocable<typename Property::ValueType> Action>
    ILifetime& Retain(const std::shared_ptr<Property>& property, Action action) {
        return property ? Retain(Subscribe(*property, std::move(action))) : *this;
    }
};

/// The lifetime of a screen, a presenter or a service. It can be filled and released any number of times.
class DisposableCollection final : public ILifetime, public IDisposable {
public:
    explicit DisposableCollection(int capacity = 0) { _entries.reserve(capacity); }
    DisposableCollection(const DisposableCollection&) = delete;
    DisposableCollection& operator=(const DisposableCollection&) = delete;
    /// Releases, and logs what fails.
    ~DisposableCollection() override;

    using ILifetime::Retain;
    ILifetime& Retain(std::shared_ptr<IDisposable> disposable) override;

    /// Disposes everything, newest first, also what is retained meanwhile. Failures end in one `AggregateException`.
    void Release();
    void Dispose() override { Release(); }

    [[nodiscard]] int Count() const { return static_cast<int>(_entries.size()); }
    /// Lets go of an entry without calling its `Dispose`.
    bool Remove(const IDisposable& disposable);
    [[nodiscard]] auto begin() const { return _entries.begin(); }
    [[nodiscard]] auto end() const { return _entries.end(); }

private:
    std::vector<std::shared_ptr<IDisposable>> _entries;
};

inline namespace LifetimeExtensions {

template <std::derived_from<IDisposable> T>
std::shared_ptr<T> DisposeWith(std::shared_ptr<T> disposable, ILifetime& lifetime) {
    lifetime.Retain(disposable);
    return disposable;
}

}  // namespace LifetimeExtensions
}  // namespace Korvath::Bindings
