/*
 * Keeps the stack of storeys. Pushes take turns, each waiting frame by frame until the one before
 * has finished mounting, while scopes and disposal unwind the stack from the top to a given
 * height.
 */
#include "app/kernel/kernel.h"

#include <fmt/core.h>

#include "engine/runtime.h"
#include "platform/task_owner.h"

namespace Korvath::App {

void IKernel::ThrowNotFound(std::string_view what, std::string_view name) {
    throw InvalidOperationException(fmt::format("{} {} not found", what, name));
}

Task<> Kernel::Push(std::shared_ptr<IStorey> storey, CancellationToken token) {
    // Holds the kernel while this coroutine is suspended, since the code after a wait uses its
    // members.
    const auto self = shared_from_this();
    const auto isPointless = [&] { return _isDisposed || token.IsCancellationRequested(); };
    while (_isBusy && !isPointless()) {
        co_await Engine::NextFrame();
    }
    if (isPointless()) {
        co_return;
    }
    _isBusy = true;
    // Also clears the flag when the mount throws; otherwise later pushes would go on waiting.
    const ScopeExit idle([this] { _isBusy = false; });
    // Stacked before it is mounted, so an unwind also reaches a storey whose mount is still
    // waiting.
    _storeys.push_back(storey);
    co_await storey->Mount(*this, token);
}

std::shared_ptr<IDisposable> Kernel::GrabScope() {
    // Grabbed at a height of 3 and disposed at 5, the scope unmounts the fifth storey, then the
    // fourth.
    return Bindings::DisposeAction::Create([weak = weak_from_this(), position = _storeys.size()] {
        if (const auto kernel = weak.lock()) {
            kernel->Unwind(position);
        }
    });
}

void Kernel::Dispose() {
    _isDisposed = true;
    Unwind(0);
}

void Kernel::Unwind(std::size_t position) {
    // Freed only when all are unmounted, since an unmount may still reach a storey that stood above it.
    std::vector<std::shared_ptr<IStorey>> removed;
    std::vector<std::exception_ptr> errors;
    while (_storeys.size() > position) {
        removed.push_back(std::move(_storeys.back()));
        _storeys.pop_back();
        try {
            removed.back()->Unmount();
        } catch (...) {
            errors.push_back(std::current_exception());
        }
    }
    for (auto& storey : removed) {
        storey.reset();
    }
    if (!errors.empty()) {
        throw AggregateException(std::move(errors));
    }
}

void Forget(Task<> task) {
    struct ForgottenTasks : TaskOwner {};
    Engine::Runtime::Current().Get<ForgottenTasks>().Run(std::move(task));
}

}  // namespace Korvath::App
