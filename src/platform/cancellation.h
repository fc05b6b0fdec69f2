#pragma once

#include <functional>
#include <memory>

#include "platform/disposable.h"

namespace Korvath {

/// Tells an operation that its result is no longer wanted. A default token is never cancelled.
class CancellationToken {
public:
    [[nodiscard]] bool CanBeCanceled() const { return _state != nullptr; }
    [[nodiscard]] bool IsCancellationRequested() const;
    void ThrowIfCancellationRequested() const;

    /// The action runs once, on the thread that cancels, or at once if that has happened.
    Subscription Register(std::function<void()> action) const;

private:
    friend class CancellationTokenSource;
    struct State;

    std::shared_ptr<State> _state;
};

/// The requesting side of a token. Copies share one token, and destroying a source does not cancel it.
class CancellationTokenSource {
public:
    CancellationTokenSource();

    /// A source that is also cancelled when either token is.
    [[nodiscard]] static CancellationTokenSource Linked(const CancellationToken& first,
                                                        const CancellationToken& second = {});

    [[nodiscard]] CancellationToken Token() const { return _token; }
    [[nodiscard]] bool IsCancellationRequested() const { return _token.IsCancellationRequested(); }
    void Cancel() const;

private:
    CancellationToken _token;
};

}  // namespace Korvath
