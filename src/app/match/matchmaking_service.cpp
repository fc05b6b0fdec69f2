/*
 * Finds the battle to fight and settles one that was left unfinished. `Search` tries the game
 * stored in the profile first and asks the server only when that yields nothing. `_isBusy` admits
 * one search at a time, and each search gets a new cancellation source. `CloseUnfinishedGame`
 * reads the same stored game and books it as lost. The service has to be mounted before a search,
 * since `OnMount` sets `_metaService`.
 */
#include "app/match/matchmaking_service.h"

#include "app/analytics/analytics_utils.h"
#include "app/kernel/trace.h"
#include "app/meta/game_results_service.h"
#include "game_model/battle/battle_items.h"
#include "game_model/battle/formations.h"

namespace Korvath::App {
namespace {

using namespace GameModel;

constexpr Trace Log("MatchmakingService");

/// The stored game of the mode, if there is one.
Backend::Option<BattleDefinitionItem> StoredGame(const ReactivePlayer& player, GameMode mode) {
    // An item with an empty game id counts as no game.
    auto item = BattleUtils::GetBattleDefinitionItem(player.Profile(), player.Inventory(), mode);
    return item && !item->GameId().empty() ? item : Backend::None;
}

JsonArray<BattlePlayer> OpponentsOf(const BattleDefinitionItem& game) {
    return Json::Read<JsonArray<BattlePlayer>>(game.Opponents());
}

}  // namespace

Task<std::optional<KvtBattleDefinition>> MatchmakingService::FindGameAsync(GameMode gameMode) {
    return Tasks().Keep(Search(gameMode));
}

Task<> MatchmakingService::CheckUnfinishedGame() {
    return Tasks().Keep(CloseUnfinishedGame());
}

void MatchmakingService::OnMount() {
    _metaService = &Kernel().Locate<MetaService>();
}

Task<std::optional<KvtBattleDefinition>> MatchmakingService::Search(GameMode gameMode) {
    // A second caller leaves here, before the cancellation source is touched, so it can't disturb
    // the search that is running.
    if (std::exchange(_isBusy, true)) {
        co_return std::nullopt;
    }
    Cancel();
    // A cancelled source stays cancelled, so without a new one an earlier `Cancel` would stop this
    // search too.
    _cancellation = {};

    std::optional<KvtBattleDefinition> found;
    try {
        // Has its own try block so that a failure here, such as opponents that can't be parsed, is
        // logged and the server is still asked.
        found = FindGameInProfile(gameMode);
    } catch (...) {
        Engine::Log::Exception(std::current_exception());
    }
    try {
        if (!found) {
            const Backend::ReadonlyBundle attributes{
                {KvtBattleDefinitionUtils::GameModePath, static_cast<int>(gameMode)}};
            found = co_await _metaService->FindGameAsync(attributes, _cancellation.Token());
        }
    } catch (...) {
        Engine::Log::Exception(std::current_exception());
    }
    // Reached after a failure as well, because both blocks catch everything. Leaving earlier would
    // keep the flag set and turn away later searches.
    _isBusy = false;

    if (found) {
        AnalyticsUtils::AttachBattleIdAttributes(
            found->GameId, {{"battle_type", NameOf(static_cast<GameMode>(found->GameMode))}, {"is_tutorial", false}});
    }
    co_return found;
}

std::optional<KvtBattleDefinition> MatchmakingService::FindGameInProfile(GameMode gameMode) const {
    const auto* player = Kernel().FindProperty<ReactivePlayer>();
    const auto game = player ? StoredGame(*player, gameMode) : Backend::None;
    // A game whose result waits in the cache has been fought: the server still holds it open only until that result
    // arrives, and a second battle under its id would be rewarded by nobody.
    if (!game || (GameResultsService::HasCachedGame() && GameResultsService::CachedGameId() == game->GameId())) {
        return std::nullopt;
    }
    Log.Info("FindGameInProfile found BattleDefinition");
    return KvtBattleDefinition{game->GameId(), static_cast<int>(game->GameMode()), OpponentsOf(*game)};
}

Task<> MatchmakingService::CloseUnfinishedGame() {
    const auto* player = Kernel().FindProperty<ReactivePlayer>();
    auto* results = Kernel().TryLocate<GameResultsService>();
    const auto running =
        player && results ? BattleUtils::GetBattleProgressItem(player->Profile(), player->Inventory()) : Backend::None;
    // Nothing is closed when the progress is -1, the game id is empty, or the result is already in
    // the cache, where booking a loss would report the same game twice.
    if (!running || running->Progress() == -1 || running->GameId().empty() ||
        (results->HasCachedGame() && results->CachedGameId() == running->GameId())) {
        co_return;
    }
    const auto game = StoredGame(*player, static_cast<GameMode>(running->GameMode()));
    if (!game) {
        co_return;
    }

    // Opponents that can't be parsed leave this list empty, and the loss is still booked.
    std::vector<BattlePlayer> opponents;
    try {
        opponents = OpponentsOf(*game);
    } catch (const JsonException&) {
        Log.Error("Can't deserialize battleDataItem.Opponents string");
    }
    const auto gameId = game->GameId();
    // Progress counts from 0, so a progress of 2 is tracked as 3 waves.
    const int waves = running->Progress() + 1;
    co_await results->SaveGameResults(player->Level(), 0, gameId, static_cast<int>(game->GameMode()), false, opponents,
                                      "unexpected", false);
    // Runs only once the save has completed; if the save throws, the finish is not tracked.
    AnalyticsUtils::TrackBattleFinish(gameId, false, "unexpected", waves);
}

}  // namespace Korvath::App
