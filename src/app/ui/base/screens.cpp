/*
 * Swaps the one current screen for another and remembers the way back. A request detaches the
 * current screen, puts its target, if it names one, on top of the history, and lets AttachNext
 * take the top entry, load its template and attach it. Subscribers are notified once attaching has
 * finished. When a screen is disabled, its lifetime is released before its own hook runs.
 */
#include "app/ui/base/screens.h"

#include "app/content/resource_service.h"
#include "app/definitions/maps.h"

namespace Korvath::App {
namespace {

// The co_return makes this a coroutine, so the exception is delivered through the task and not
// thrown at the call.
Task<> CancelledTask() {
    throw OperationCanceledException();
    co_return;
}

}  // namespace

Task<> AbstractScreen::Attach(IKernel& kernel, CancellationToken token) {
    SetKernel(kernel);
    OnAttached();
    return IsAlive() ? Tasks().Keep(OnAttachedAsync(std::move(token))) : CompletedTask();
}

void AbstractScreen::OnDetached() {
    Owner().Destroy();
}

void AbstractScreen::OnDisabled() {
    ReleaseLifetime();
    Disabled();
}

void ScreenService::Read(Engine::Field& data) {
    data.Require("screens", _screens);
    data.Read("defaultScreen", _defaultScreen);
    data.Require("parent", _parent);
}

Task<> ScreenService::ShowDefault(CancellationToken token) {
    Detach(false);
    _history.assign(1, _defaultScreen);
    return Tasks().Keep(AttachNext(std::move(token)));
}

Task<> ScreenService::ShowPrevious(CancellationToken token) {
    Detach(false);
    return Tasks().Keep(AttachNext(std::move(token)));
}

Task<> ScreenService::ShowScreen(ScreenDefinition definition, CancellationToken token) {
    if (token.IsCancellationRequested()) {
        // Checked before Detach, so a request that is already cancelled leaves the current screen
        // and the history as they were.
        return CancelledTask();
    }
    Detach(true);
    // From A with an empty history, showing B makes it A, B; AttachNext takes B off, and A stays
    // for ShowPrevious.
    _history.push_back(definition);
    return Tasks().Keep(AttachNext(std::move(token)));
}

void ScreenService::Detach(bool saveInHistory) {
    const auto definition = std::exchange(_currentDefinition, ScreenDefinition::Undefined);
    if (definition != ScreenDefinition::Undefined && saveInHistory) {
        _history.push_back(definition);
    }
    if (const auto screen = std::exchange(_currentScreen, nullptr)) {
        screen->Detach();
    }
}

Task<> ScreenService::AttachNext(CancellationToken token) {
    const auto definition = _history.empty() ? _defaultScreen : _history.back();
    if (!_history.empty()) {
        _history.pop_back();
    }
    const auto* address = _screens->TryGetValue(definition);
    if (!address) {
        co_return;
    }
    const auto source = co_await Kernel().Locate<IResourceService>().Load<AbstractScreen>(*address);
    if (token.IsCancellationRequested()) {
        co_return;
    }
    if (!source) {
        throw MissingObjectException(fmt::format("There is no screen at '{}'.", *address));
    }

    // Another request may have overtaken this one.
    Detach(false);
    _currentScreen = Engine::Instantiate(*source, &*_parent);
    _currentDefinition = definition;
    // Held locally because the member may refer to another screen, or to none, after the wait.
    const auto screen = _currentScreen;
    try {
        co_await screen->Attach(Kernel(), token);
    } catch (const OperationCanceledException&) {
        // Leaving a screen that is still opening must not cancel the caller: a bootstrap would unmount its scene.
        if (!screen) {
            co_return;
        }
        throw;
    }
    _dispatcher.Dispatch();
}

}  // namespace Korvath::App
