#pragma once

#include <mutex>
#include <utility>

namespace Korvath::Backend {

/// A value behind a lock.
template <typename T>
class ThreadSafe {
public:
    ThreadSafe() = default;
    explicit ThreadSafe(T value) : _value(std::move(value)) {}

    [[nodiscard]] T Get() const {
        const std::scoped_lock lock(_mutex);
        return _value;
    }

    void Set(T value) {
        const std::scoped_lock lock(_mutex);
        std::swap(_value, value);
    }

    /// The action works on the value under the lock; it may call `Get` and `Set`.
    template <typename Action>
    auto Update(Action action) {
        const std::scoped_lock lock(_mutex);
        return action(_value);
    }

private:
    mutable std::recursive_mutex _mutex;
    T _value{};
};

}  // namespace Korvath::Backend
