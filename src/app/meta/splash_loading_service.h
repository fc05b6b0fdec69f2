#pragma once

#include "app/kernel/storey.h"

namespace Korvath::App {

/// The overlay that covers the screen while the game waits for the server. It outlives scene loads.
class SplashLoadingService final : public Engine::Component, public IStorey {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.SplashLoadingService";
    /// In milliseconds. A quicker request never flashes the overlay.
    static constexpr int Delay = 1500;

    void Read(Engine::Field& data) override;

    Task<> Mount(IKernel& kernel, CancellationToken token) override;
    void Unmount() override {}

    void ShowLoading();
    void HideLoading();

    // A switch, not a counter: the first request to stop turns it off.
    void StartAsyncRequest();
    void StopAsyncRequest();

    /// While set, the overlay stays and tells the player that the server cannot be reached and is being tried again.
    void SetServerUnreachable(bool isUnreachable);
    [[nodiscard]] bool IsServerUnreachable() const { return _serverUnreachable; }

private:
    Task<> ShowIfStillWaiting();
    void SetVisible(bool isVisible);

    Engine::Ref<Engine::SceneObject> _splashLoading;
    /// Both optional: what the overlay says while it waits, and instead while the server cannot be reached.
    Engine::Ref<Engine::SceneObject> _connecting;
    Engine::Ref<Engine::SceneObject> _unreachable;
    bool _requestShowLoading = false;
    bool _requestInProgress = false;
    bool _serverUnreachable = false;
};

}  // namespace Korvath::App
