/*
 * Tears a presenter down once, rethrowing a failure of its hook last.
 */
#include "app/ui/base/reactive_presenter.h"

namespace Korvath::App {

void ReactivePresenter::Dispose() {
    // Set before the hook runs, so a nested call returns at once.
    if (std::exchange(_isDisposed, true)) {
        return;
    }
    std::exception_ptr failure;
    try {
        OnDisposed();
    } catch (...) {
        failure = std::current_exception();
    }
    _tasks.Clear();
    _lifetime.Release();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace Korvath::App
