#pragma once

#include <functional>
#include <utility>

namespace Korvath {

/// Something that is let go explicitly, because the order matters or it may throw. Disposing twice is harmless.
class IDisposable {
public:
    virtual ~IDisposable() = default;
    virtual void Dispose() = 0;
};

/// Undoes a registration when it is disposed or destroyed.
class [[nodiscard]] Subscription final : public IDisposable {
public:
    Subscription() = default;
    /// `undo` must not throw.
    explicit Subscription(std::function<void()> undo) : _undo(std::move(undo)) {}
    Subscription(Subscription&& other) noexcept : _undo(std::exchange(other._undo, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        const Subscription previous(std::exchange(_undo, std::exchange(other._undo, nullptr)));
        return *this;
    }
    ~Subscription() override { Dispose(); }

    void Dispose() override {
        if (const auto undo = std::exchange(_undo, nullptr)) {
            undo();
        }
    }

    /// Leaves the registration in place for as long as its source lives.
    void Detach() { _undo = nullptr; }

    explicit operator bool() const { return static_cast<bool>(_undo); }

private:
    std::function<void()> _undo;
};

/// Runs an action however the scope ends. The action must not throw.
template <typename Action>
class [[nodiscard]] ScopeExit {
public:
    explicit ScopeExit(Action action) : _action(std::move(action)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() { _action(); }

private:
    Action _action;
};

}  // namespace Korvath
