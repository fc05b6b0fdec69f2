/*
 * Mounts and unmounts a service. The synchronous hook runs before the asynchronous one, and the
 * clean-up takes place even when the service's own unmount hook throws.
 */
#include "app/kernel/storey.h"

namespace Korvath::App {

Task<> Storey::Mount(IKernel& kernel, CancellationToken token) {
    _kernel = &kernel;
    return RunMount(std::move(token));
}

Task<> Storey::RunMount(CancellationToken token) {
    _mounted = {};
    OnMount();
    // Kept here, so that unmounting also ends a mount that is still waiting.
    co_await _tasks.Keep(OnMountAsync(std::move(token)));
}

void Storey::Unmount() {
    // Held back until tasks, token and lifetime are dealt with, then passed on to the caller.
    std::exception_ptr failure;
    try {
        OnUnmount();
    } catch (...) {
        failure = std::current_exception();
    }
    _tasks.Clear();
    _mounted.Cancel();
    _lifetime.Release();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

IKernel& Storey::Kernel() const {
    return _kernel ? *_kernel : throw InvalidOperationException("The storey has not been mounted.");
}

}  // namespace Korvath::App
