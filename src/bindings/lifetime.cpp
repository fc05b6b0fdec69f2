/*
 * Collects disposables and disposes them together. The `Retain` overloads wrap subscriptions and
 * actions in a shared disposable and end in the virtual `Retain`, which stores it; a missing
 * source or subscriber is skipped. `Release` empties the whole list before it reports failures, so
 * one bad entry does not keep the others alive.
 */
#include "bindings/lifetime.h"

#include <algorithm>

#include "platform/errors.h"
#include "platform/unhandled.h"

namespace Korvath::Bindings {

std::shared_ptr<IDisposable> DisposeAction::Create(std::function<void()> action) {
    return std::make_shared<DisposeAction>(std::move(action));
}

void DisposeAction::Dispose() {
    // Emptying `_action` before the call makes a second or nested `Dispose` do nothing, even when
    // the action throws.
    if (const auto action = std::exchange(_action, nullptr)) {
        action();
    }
}

ILifetime& ILifetime::Retain(Subscription subscription) {
    return subscription ? Retain(std::make_shared<Subscription>(std::move(subscription))) : *this;
}

ILifetime& ILifetime::Retain(std::function<void()> disposeAction) {
    return Retain(DisposeAction::Create(std::move(disposeAction)));
}

ILifetime& ILifetime::Retain(const std::shared_ptr<IReactive>& reactive, Subscriber subscriber) {
    return reactive ? Retain(*reactive, std::move(subscriber)) : *this;
}

ILifetime& ILifetime::Retain(IReactive& reactive, Subscriber subscriber) {
    return subscriber.Target ? Retain(reactive.Subscribe(std::move(subscriber))) : *this;
}

DisposableCollection::~DisposableCollection() {
    RunGuarded([this] { Release(); });
}

ILifetime& DisposableCollection::Retain(std::shared_ptr<IDisposable> disposable) {
    if (disposable) {
        _entries.push_back(std::move(disposable));
    }
    return *this;
}

void DisposableCollection::Release() {
    std::vector<std::exception_ptr> failures;
    while (!_entries.empty()) {
        // The entry leaves the list before it is disposed, so its `Dispose` may change the list.
        // With A and B retained, B goes first, and a C that B retains meanwhile goes before A.
        const auto entry = std::move(_entries.back());
        _entries.pop_back();
        try {
            entry->Dispose();
        } catch (...) {
            failures.push_back(std::current_exception());
        }
    }
    if (!failures.empty()) {
        throw AggregateException(std::move(failures), "Exceptions occured while releasing a lifetime");
    }
}

bool DisposableCollection::Remove(const IDisposable& disposable) {
    // Found by address, not by value.
    const auto entry = std::ranges::find(_entries, &disposable, &std::shared_ptr<IDisposable>::get);
    if (entry == _entries.end()) {
        return false;
    }
    // Keeps the object alive until `erase` is done, so a destructor that reaches back into this
    // collection finds the list intact.
    const auto removed = std::move(*entry);
    _entries.erase(entry);
    return true;
}

}  // namespace Korvath::Bindings
