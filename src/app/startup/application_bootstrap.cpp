/*
 * Brings up the services of the whole run in a fixed order and then switches to the lobby scene.
 * Each push is awaited before the next, so a slow mount, such as the wait for consent, holds back
 * all that follows. The order also carries dependencies, so check what a service looks up before
 * moving its line. `ChosenLink` settles which server the meta service is given.
 */
#include "app/startup/application_bootstrap.h"

#include "app/analytics/analytics_funnel.h"
#include "app/hangar/hangar_storage.h"
#include "app/kernel/launch_settings.h"
#include "app/match/battle_catalog.h"
#include "app/match/battle_parameters.h"
#include "app/match/matchmaking_service.h"
#include "app/match/meta_battle_service.h"
#include "app/meta/client_auth.h"
#include "app/meta/game_results_service.h"
#include "engine/application.h"

namespace Korvath::App {

void ApplicationBootstrap::Read(Engine::Field& data) {
    Bootstrap::Read(data);
    data.Require("prodMetaLinks", _prodMetaLinks);
    data.Require("qualitySettings", _qualitySettings);
    data.Require("splashLoadingService", _splashLoadingService);
    data.Read("zelkService", _zelkService);
    data.Require("gdprService", _gdprService);
    data.Read("tallyoService", _tallyoService);
    data.Read("appsFlyerService", _appsFlyerService);
    data.Require("sceneService", _sceneService);
}

Task<> ApplicationBootstrap::OnStart(CancellationToken token) {
    // The start-up screen is a menu too, and may wait on the server for long: drawn as a battle it costs as much.
    Engine::App().Graphics.IsMenu = true;
    // Tied to the lifetime, so the menu setting is undone however this bootstrap ends.
    Lifetime().Retain([] { Engine::App().Graphics.IsMenu = false; });
    // The overlay is a component: its scene object owns it, and outlives the kernel.
    co_await Push({std::shared_ptr<void>(), &*_splashLoadingService});
    // Has to come before `GdprService`, which locates this service while it mounts.
    co_await Push(_zelkService);
    co_await Push(_gdprService);
    co_await PushNew<FacebookService>();
    co_await Push(_tallyoService);
    co_await Push(_appsFlyerService);
    co_await PushNew<AnalyticsFunnelService>();
    co_await PushNew<MetaService>(ChosenLink());
    co_await PushNew<BattleCatalogService>();
    co_await PushNew<BattleParametersService>();
    co_await PushNew<HangarStorage>();
    co_await PushNew<GameResultsService>();
    co_await PushNew<MatchmakingService>();
    co_await PushNew<BattleDefinitionService>();
    co_await PushNew<MetaBattleService>();
    co_await PushNew<QualityService>(_qualitySettings);
    co_await Push(_sceneService);

    // Needs the funnel service pushed above, and is sent before the switch so that it marks the
    // start of the lobby's loading.
    Kernel().Locate<AnalyticsFunnelService>().SendIfOpen(Funnels::StartApp, "07_lobby_loading_start");
    co_await _sceneService->SwitchScene(SceneDefinition::Meta, token);
}

MetaLink ApplicationBootstrap::ChosenLink() const {
    // `link` is a copy, so the override below leaves the shared map as it was.
    auto link = _prodMetaLinks->GetValueByIndex(ClientAuth::MetaLinkIndex());
    // A server given at launch replaces only host and port. The rest of the link, such as
    // `ReconnectTimeout`, still comes from the chosen entry.
    if (const auto& server = Launch().Server) {
        link.Host = server->Host;
        link.Port = server->Port;
    }
    return link;
}

}  // namespace Korvath::App
