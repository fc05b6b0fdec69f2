/*
 * Works out from three flags whether the loading overlay is visible: an explicit request, a
 * running server request and an unreachable server. The explicit request acts at once, while a
 * server request waits out its delay and then checks its flag again. `SetVisible` has the last
 * word, and there an unreachable server overrides a wish to hide.
 */
#include "app/meta/splash_loading_service.h"

#include "engine/scene/field.h"
#include "engine/waits.h"

namespace Korvath::App {

void SplashLoadingService::Read(Engine::Field& data) {
    data.Require("splashLoading", _splashLoading);
    data.Read("connecting", _connecting);
    data.Read("unreachable", _unreachable);
}

Task<> SplashLoadingService::Mount(IKernel&, CancellationToken) {
    Owner().KeepAcrossScenes();
    return CompletedTask();
}

void SplashLoadingService::ShowLoading() {
    _requestShowLoading = true;
    SetVisible(true);
}

void SplashLoadingService::HideLoading() {
    _requestShowLoading = false;
    // With a server request still running the overlay stays, even if the 1500 ms of that request
    // are not over yet.
    SetVisible(_requestInProgress);
}

void SplashLoadingService::StartAsyncRequest() {
    _requestInProgress = true;
    Tasks().Run(ShowIfStillWaiting());
}

void SplashLoadingService::StopAsyncRequest() {
    _requestInProgress = false;
    SetVisible(_requestShowLoading);
}

Task<> SplashLoadingService::ShowIfStillWaiting() {
    co_await Engine::DelayRealtime(TimeSpan::FromMilliseconds(Delay));
    if (_requestInProgress) {
        SetVisible(true);
    }
}

void SplashLoadingService::SetServerUnreachable(bool isUnreachable) {
    _serverUnreachable = isUnreachable;
    if (_connecting) {
        _connecting->SetActive(!isUnreachable);
    }
    if (_unreachable) {
        _unreachable->SetActive(isUnreachable);
    }
    // A request that is running shows the overlay again once its own delay is over.
    SetVisible(_requestShowLoading);
}

void SplashLoadingService::SetVisible(bool isVisible) {
    if (_splashLoading) {
        // `HideLoading` during an outage thus leaves the overlay up.
        _splashLoading->SetActive(isVisible || _serverUnreachable);
    }
}

}  // namespace Korvath::App
