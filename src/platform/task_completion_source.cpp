/*
 * Lets coroutines wait for a signal that is given once, with a token that can end a single wait.
 * Wait suspends in Awaiter, and either TryComplete or the token resumes it; it then checks the
 * signal to learn which one it was.
 */
#include "platform/task_completion_source.h"

namespace Korvath::Detail {

struct Completion::Awaiter : std::suspend_always {
    std::shared_ptr<Completion> Source;
    CancellationToken Token;
    std::shared_ptr<Subscription> Registration = std::make_shared<Subscription>();

    template <typename Promise>
    void await_suspend(std::coroutine_handle<Promise> frame) const {
        // Once suspended, the frame that holds this awaiter may be gone, so everything below uses
        // the copy.
        const auto self = *this;
        const auto continuation = Continuation::Suspend(frame);
        // Both the token and the signal may resume; the coroutine waits only once, so the second finds it finished.
        *self.Registration = self.Token.Register([continuation] { continuation.ResumeOnMainThread(); });
        // The signal may have come after Wait checked it. TryComplete has then already taken its
        // list of waiters, so this one must resume itself.
        if (const std::lock_guard lock(self.Source->_mutex); !self.Source->_isCompleted) {
            self.Source->_waiters.push_back(continuation);
            return;
        }
        continuation.ResumeOnMainThread();
    }
};

bool Completion::TryComplete(const std::function<void()>& store) {
    std::unique_lock lock(_mutex);
    if (_isCompleted) {
        return false;
    }
    // The result is stored before the flag is set, so whoever sees the flag also finds the result.
    store();
    _isCompleted = true;
    const auto waiters = std::move(_waiters);
    // A waiter that resumes inline calls IsCompleted, which takes this lock.
    lock.unlock();
    for (const auto& waiter : waiters) {
        waiter.ResumeOnMainThread();
    }
    return true;
}

bool Completion::IsCompleted() const {
    const std::lock_guard lock(_mutex);
    return _isCompleted;
}

Task<> Completion::Wait(std::shared_ptr<Completion> completion, CancellationToken token) {
    if (!completion->IsCompleted()) {
        co_await Awaiter{.Source = completion, .Token = std::move(token)};
    }
    // Still no signal means the token ended the wait. If both came, the signal wins.
    if (!completion->IsCompleted()) {
        throw OperationCanceledException();
    }
    if (completion->Error) {
        std::rethrow_exception(completion->Error);
    }
}

}  // namespace Korvath::Detail
