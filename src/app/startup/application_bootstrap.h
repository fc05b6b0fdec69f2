#pragma once

#include "app/content/quality_service.h"
#include "app/content/scene_service.h"
#include "app/definitions/maps.h"
#include "app/kernel/bootstrap.h"
#include "app/meta/splash_loading_service.h"
#include "app/sdk/sdk_services.h"

namespace Korvath::App {

/// The first scene: mounts the services that last for the whole run, and switches to the lobby.
class ApplicationBootstrap final : public Bootstrap {
public:
    void Read(Engine::Field& data) override;

private:
    Task<> OnStart(CancellationToken token) override;
    [[nodiscard]] MetaLink ChosenLink() const;

    std::shared_ptr<const MetaLinkMap> _prodMetaLinks;
    std::shared_ptr<const QualityServiceSettings> _qualitySettings;
    Engine::Ref<SplashLoadingService> _splashLoadingService;
    AuthoredStorey<ZelkService> _zelkService;
    AuthoredStorey<GdprService> _gdprService;
    AuthoredStorey<TallyoService> _tallyoService;
    AuthoredStorey<AppsFlyerService> _appsFlyerService;
    AuthoredStorey<SceneService> _sceneService;
};

}  // namespace Korvath::App
