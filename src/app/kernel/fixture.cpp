/*
 * Loads an asset once, on enabling or at the first scene-loaded signal; for the fixture, loading
 * builds the kernel and starts pushing the persistent storeys. Unloading drops that task and
 * cancels its token before it disposes the kernel, so no push goes on while the storeys are
 * unmounted.
 */
#include "app/kernel/fixture.h"

#include "app/kernel/trace.h"
#include "engine/scene/field.h"
#include "engine/scene/stage.h"

namespace Korvath::App {
namespace {

constexpr Trace Log("Fixture");

}  // namespace

void PreloadedAsset::Read(Engine::Field& data) {
    data.Read("waitForScene", _waitForScene);
}

void PreloadedAsset::OnEnabled() {
    if (_waitForScene) {
        _firstScene = Engine::Scenes().SceneLoaded.Subscribe([this](auto&, auto) { LoadOnce(); });
    } else {
        LoadOnce();
    }
}

void PreloadedAsset::OnDisabled() {
    _firstScene.Dispose();
    // Cleared before unloading, so an asset disabled while it still waits for its scene skips
    // `Unload`, which uses `_kernel` unchecked.
    if (std::exchange(_isLoaded, false)) {
        Unload();
    }
}

void PreloadedAsset::LoadOnce() {
    // Without this, each later scene would load the asset again.
    _firstScene.Dispose();
    _isLoaded = true;
    Load();
}

void Fixture::Read(Engine::Field& data) {
    PreloadedAsset::Read(data);
    data.Read("persistentStoreys", _persistentStoreys);
}

IKernel& Fixture::Kernel() const {
    return _kernel ? *_kernel : throw InvalidOperationException("The fixture has not loaded.");
}

void Fixture::Load() {
    Log.Info("Loaded");
    _cancellation = {};
    _kernel = std::make_shared<App::Kernel>();
    _tasks.Run(PushPersistentStoreys(_cancellation.Token()));
}

void Fixture::Unload() {
    _tasks.Clear();
    _cancellation.Cancel();
    _kernel->Dispose();
    Log.Info("Unloaded");
}

Task<> Fixture::PushPersistentStoreys(CancellationToken token) {
    // Each push begins inside the end of the last, so no scene's push gets between them.
    for (const auto& storey : _persistentStoreys) {
        co_await _kernel->Push(storey, token);
    }
}

}  // namespace Korvath::App
