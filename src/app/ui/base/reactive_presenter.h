#pragma once

#include "bindings/lifetime.h"
#include "platform/task_owner.h"

namespace Korvath::App {

/// The base of presenters, which carry the models into a view model and its events back.
///
/// A handler may close the presenter's own screen and so dispose it. Its owner therefore disposes it with the screen's
/// lifetime but frees it only with the screen, which lasts to the end of that frame.
class ReactivePresenter : public IDisposable {
public:
    /// Runs `OnDisposed`; then, even if that fails, drops the tasks and releases the lifetime.
    void Dispose() final;

protected:
    virtual void OnDisposed() {}

    [[nodiscard]] Bindings::ILifetime& Lifetime() { return _lifetime; }
    /// For waits that touch the view afterwards.
    [[nodiscard]] TaskOwner& Tasks() { return _tasks; }

private:
    Bindings::DisposableCollection _lifetime;
    TaskOwner _tasks;
    bool _isDisposed = false;
};

}  // namespace Korvath::App
