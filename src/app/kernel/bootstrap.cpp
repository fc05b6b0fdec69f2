/*
 * Runs the derived class's start-up as a task of the component; a cancellation inside it leads to
 * the same clean-up as disabling the component does.
 */
#include "app/kernel/bootstrap.h"

#include "engine/scene/field.h"

namespace Korvath::App {

void Bootstrap::Read(Engine::Field& data) {
    data.Require("fixture", _fixture);
}

void Bootstrap::OnStarted() {
    Tasks().Run(Run());
}

Task<> Bootstrap::Run() {
    try {
        co_await OnStart(_cancellation.Token());
    } catch (const OperationCanceledException&) {
        Dispose();
    }
}

void Bootstrap::Dispose() {
    Tasks().Clear();
    _cancellation.Cancel();
    _lifetime.Release();
}

}  // namespace Korvath::App
