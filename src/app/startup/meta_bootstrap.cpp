/*
 * Brings the lobby up in a fixed order: the authored screen, popup and hint services, then the
 * services made in code, then the default screen and the backdrop scene. Only after that does it
 * settle a cached result and look for an unfinished game. Each step is awaited before the next
 * begins, so a later one can locate what an earlier one pushed.
 */
#include "app/startup/meta_bootstrap.h"

#include "app/analytics/analytics_funnel.h"
#include "app/content/resource_service.h"
#include "app/debug/cheats.h"
#include "app/hangar/hangar_services.h"
#include "app/hangar/hangar_view_data.h"
#include "app/match/matchmaking_service.h"
#include "app/meta/game_results_service.h"
#include "engine/application.h"
#include "engine/scene/field.h"

namespace Korvath::App {
namespace {

constexpr const char* BackdropScene = "Lobby";

}  // namespace

void MetaBootstrap::Read(Engine::Field& data) {
    Bootstrap::Read(data);
    data.Require("screenService", _screenService);
    data.Require("popupService", _popupService);
    data.Require("hintService", _hintService);
}

Task<> MetaBootstrap::OnStart(CancellationToken token) {
    Kernel().GrabScope(Lifetime());
    Engine::App().Graphics.IsMenu = true;
    // Tied to the lifetime rather than to the end of OnStart, so the flag stays up while the lobby
    // lasts and drops with it.
    Lifetime().Retain([] { Engine::App().Graphics.IsMenu = false; });
    co_await Push(_screenService);
    co_await Push(_popupService);
    co_await Push(_hintService);
    co_await PushNew<RobotsService>();
    co_await PushNew<ShardService>();
    co_await PushNew<MetaCheatsService>();
    co_await PushNew<UpgradeService>();
    co_await PushNew<ModuleService>();
    co_await PushNew<HangarViewDataService>();

    co_await _screenService->ShowDefault(token);
    co_await Kernel().Locate<IResourceService>().LoadScene(BackdropScene, Engine::LoadSceneMode::Additive, token);
    // Relies on the backdrop being the last scene in the list, so no other load may come between
    // these two lines.
    Engine::Scenes().SetActiveScene(*Engine::Scenes().LoadedScenes().back());

    auto& results = Kernel().Locate<GameResultsService>();
    co_await results.CheckCachedResult();
    co_await results.EnterLobby(*_screenService, Lifetime());
    co_await Kernel().Locate<MatchmakingService>().CheckUnfinishedGame();

    co_await PushNew<LevelUpService>();
    Kernel().Locate<LevelUpService>().CheckLevelUp();
    SendFunnelEvent();
}

void MetaBootstrap::SendFunnelEvent() {
    auto& funnels = Kernel().Locate<AnalyticsFunnelService>();
    // The event goes first, as clearing the funnel ends what it is sent to.
    funnels.SendIfOpen(Funnels::StartApp, "08_lobby_loading_success");
    funnels.ClearFunnel(Funnels::StartApp);
}

}  // namespace Korvath::App
