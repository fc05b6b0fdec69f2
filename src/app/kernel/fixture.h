#pragma once

#include "app/kernel/storey.h"

namespace Korvath::App {

/// An asset that the program loads before its first scene, and that lasts until the engine stops.
class PreloadedAsset : public Engine::Asset {
public:
    void Read(Engine::Field& data) override;
    void OnEnabled() final;
    /// The engine disables its assets right after the quitting signal, so those who listen for it still find services.
    void OnDisabled() final;

protected:
    virtual void Load() {}
    virtual void Unload() {}

private:
    void LoadOnce();

    bool _waitForScene = false;
    bool _isLoaded = false;
    Subscription _firstScene;
};

/// Owns the kernel of the run, and puts the persistent storeys at its bottom.
class Fixture final : public PreloadedAsset {
public:
    void Read(Engine::Field& data) override;

    /// Throws `InvalidOperationException` before it has loaded.
    [[nodiscard]] IKernel& Kernel() const;

private:
    void Load() override;
    void Unload() override;
    Task<> PushPersistentStoreys(CancellationToken token);

    std::vector<std::shared_ptr<PersistentStorey>> _persistentStoreys;
    CancellationTokenSource _cancellation;
    std::shared_ptr<App::Kernel> _kernel;
    TaskOwner _tasks;
};

}  // namespace Korvath::App
