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

private:
    Task<> ShowIfStillWaiting();
    void SetVisible(bool isVisible);

    Engine::Ref<Engine::SceneObject> _splashLoading;
    bool _requestShowLoading = false;
    bool _requestInProgress = false;
};

}  // namespace Korvath::App
