/*
 * Carries the game's requests over the link and puts the answers into the reactive player. Each
 * request passes EnsureConnected before it touches the link, so a lost link is brought up or the
 * request fails. RunCommand and RunSearch add the overlay and the logging around the actual work.
 * ExecuteCommandSilent queues commands through `_lastCommandDone`, and a search stores the game it
 * found through that same queue. The catalog has to match a found game before the store, because
 * player snapshots are applied together with it.
 */
#include "app/analytics/analytics_utils.h"
#include "app/kernel/trace.h"
#include "app/meta/meta_service.h"
#include "app/meta/server_link.h"
#include "app/meta/splash_loading_service.h"
#include "engine/frame_time.h"
#include "engine/waits.h"
#include "game_model/battle/formations.h"
#include "game_model/commands/commands.h"
#include "platform/disposable.h"

namespace Korvath::App {
namespace {

using GameModel::KvtBattleDefinition;

constexpr Trace Log("MetaService");
constexpr const char* MainLobby = "main-lobby";
constexpr TimeSpan SearchPause{500 * TimeSpan::TicksPerMillisecond};

KvtBattleDefinition DefinitionOf(const Gateway::LocalGameFoundResult& game) {
    namespace Utils = GameModel::KvtBattleDefinitionUtils;
    // back() on an empty vector is undefined, so an answer without teams becomes an exception,
    // which RunSearch logs before it tries again.
    if (game.Teams.empty()) {
        throw InvalidOperationException("The game that was found has no teams.");
    }
    const int mode = game.Attributes.GetInt(Utils::GameModePath, 0);
    return {.GameId = game.Id.Value(),
            .GameMode = mode,
            .Opponents = Utils::ParseTeamMembersFormation(game.Teams.back(), static_cast<GameModel::GameMode>(mode))};
}

void TrackSearch(const std::optional<KvtBattleDefinition>& found, float seconds, int tries) {
    if (!found) {
        return AnalyticsUtils::TrackMatchmaking({}, "fails", seconds, {}, {}, tries);
    }
    std::optional<bool> isBot;
    std::optional<std::string> enemyId;
    if (!found->Opponents.empty()) {
        const auto& enemy = found->Opponents.front();
        isBot = GameModel::Bot::IsBot(enemy.PlayerId);
        enemyId = *isBot ? enemy.BotId : enemy.PlayerId;
    }
    AnalyticsUtils::TrackMatchmaking(found->GameId, "success", seconds, isBot, enemyId, tries);
}

}  // namespace

Task<> MetaService::ExecuteCommand(CommandPtr command, CancellationToken token) {
    return Tasks().Keep(RunCommand(std::move(command), std::move(token)));
}

Task<> MetaService::UnlockRobot(std::string robotBlueprintId, CancellationToken token) {
    return ExecuteCommand(std::make_shared<GameModel::UnlockRobotCommand>(std::move(robotBlueprintId)),
                          std::move(token));
}

Task<> MetaService::UpgradeRobot(int robotItemId, CancellationToken token) {
    return ExecuteCommand(std::make_shared<GameModel::UpgradeRobotCommand>(robotItemId), std::move(token));
}

Task<DateTimeOffset> MetaService::GetServerTime(CancellationToken token) {
    co_await Tasks().Keep(EnsureConnected(token));
    co_return co_await _link->Sandbox().GetCurrentTimeAsync(false);
}

Task<std::optional<KvtBattleDefinition>> MetaService::FindGameAsync(Backend::ReadonlyBundle attributes,
                                                                    CancellationToken token) {
    return Tasks().Keep(RunSearch(std::move(attributes), std::move(token)));
}

Task<Backend::GameResultWithProcessingTransactionResults> MetaService::SaveGameResults(
    Backend::GameId gameId, std::shared_ptr<const Backend::IGameStatistics> statistics, CancellationToken token) {
    co_await EnsureConnected(token);
    const Backend::GameParticipants participants{{_player.PlayerId(), _player.Snapshot()}};
    auto result = co_await _link->Api().SaveGameResult(gameId, participants, *statistics);
    // The returned false is ignored: the server has accepted the result by now, and throwing for a
    // failed reload would make GameResultsService send it again. Only a cancellation passes
    // through.
    co_await LoadSnapshot(token);
    co_return result;
}

Task<> MetaService::RunCommand(CommandPtr command, CancellationToken token) {
    const auto reported = ReportRequest();
    try {
        co_await ExecuteCommandSilent(std::move(command), token);
    } catch (const OperationCanceledException&) {
        Log.Warning("Command execution canceled: {}", Describe(std::current_exception()));
    } catch (...) {
        Log.Error("Command execution failed: {}", Describe(std::current_exception()));
        // Acts only if the link went down under the command. When EnsureConnected could not reach
        // the server, `_isServerUnreachable` is already set and this does nothing.
        NoticeLostLink();
        throw;
    }
}

Task<> MetaService::ExecuteCommandSilent(CommandPtr command, CancellationToken token) {
    // Takes the predecessor's completion and leaves its own for the successor: of commands A, B
    // and C, B waits for A and C for B. This has to precede the first co_await, or the places in
    // the queue would depend on whose connecting ends first.
    const auto before = std::exchange(_lastCommandDone, TaskCompletionSource<>());
    // Captures its own completion, since a later command may have replaced the member by then.
    // Running on failure and cancellation too, it keeps one broken command from blocking those
    // behind it.
    const ScopeExit done([done = _lastCommandDone] { done.TrySetResult(); });
    co_await EnsureConnected(token);
    co_await before.GetTask(token);
    token.ThrowIfCancellationRequested();
    UpdateSnapshot(co_await _link->Sandbox().ExecuteAsync(std::move(command), Backend::TransactionId::Generate()));
    token.ThrowIfCancellationRequested();
}

Task<std::optional<KvtBattleDefinition>> MetaService::RunSearch(Backend::ReadonlyBundle attributes,
                                                                CancellationToken token) {
    Log.Info("FindGameAsync START");
    auto reported = ReportRequest();
    const double start = Engine::Time().RealtimeSinceStartup();
    std::optional<KvtBattleDefinition> found;
    int tries = 1;

    bool wasLinkLost = false;
    auto pauseWhileLost = FirstRetryPause;
    while (true) {
        try {
            // False means that there is no game yet and the server is asked again. `tries` counts
            // only rounds ended by an exception: ten fruitless answers still report 1, two
            // failures report 3.
            while (!co_await SearchOnce(attributes, &found, token)) {
            }
            break;
        } catch (...) {
            const bool isLinkLost = ErrorAs<ClientDisconnectedException>(std::current_exception()) != nullptr;
            // A lost link is told once until it is back, as the attempts tell it.
            if (!isLinkLost || !wasLinkLost) {
                Log.Error("FindGameAsync can't findGame: {}", Describe(std::current_exception()));
            }
            wasLinkLost = isLinkLost;
        }
        // While the server cannot be reached, the search screen says so and lets the player leave, which the overlay
        // would not; and it tries at the pace at which the game tries anyway.
        if (wasLinkLost) {
            reported.Dispose();
        } else if (!reported) {
            reported = ReportRequest();
        }
        try {
            co_await Engine::DelayRealtime(wasLinkLost ? pauseWhileLost : SearchPause, token);
        } catch (const OperationCanceledException&) {
            // Also the way out for a cancellation caught above: the delay throws on the same
            // token. `found` may be set by then, if the cancellation came during the store, and is
            // still returned.
            break;
        }
        // While the link stays lost the pauses run 500, 1000, 2000, 4000 and then 5000 ms, as 8000
        // is cut to the longest. Another kind of failure puts the next one back to 500.
        pauseWhileLost = wasLinkLost ? std::min(pauseWhileLost + pauseWhileLost, LongestRetryPause) : FirstRetryPause;
        ++tries;
    }

    TrackSearch(found, static_cast<float>(Engine::Time().RealtimeSinceStartup() - start), tries);
    reported.Dispose();
    Log.Info("FindGameAsync FINISH gameMode={}, gameId={}", found ? std::to_string(found->GameMode) : "",
             found ? std::string(found->GameId) : "");
    co_return found;
}

Task<bool> MetaService::SearchOnce(Backend::ReadonlyBundle attributes, std::optional<KvtBattleDefinition>* found,
                                   CancellationToken token) {
    token.ThrowIfCancellationRequested();
    co_await EnsureConnected(token);
    token.ThrowIfCancellationRequested();
    const auto answer = co_await _link->Api().FindGameAsync(Backend::LobbyId(MainLobby), attributes);
    // The call above is given no token, so a cancellation during it is noticed only here, once it
    // has answered.
    token.ThrowIfCancellationRequested();

    const auto* game = std::get_if<Gateway::LocalGameFoundResult>(&answer);
    if (!game) {
        Log.Info("FindGameAsync current state:{}", ToString(answer));
        co_await Engine::DelayRealtime(SearchPause, token);
        co_return false;
    }
    Log.Info("FindGameAsync found={}", game->ToString());
    if (game->CatalogVersion != _catalog.Catalog().Raw->Version()) {
        Log.Info("FindGameAsync Catalog mismatch call update");
        if (!co_await LoadCatalog(token)) {
            co_return false;
        }
    }
    *found = DefinitionOf(*game);
    Log.Info("FindGameAsync try UpdateBattleDataCommand");
    // `found` is set before this, so a cancelled store does not lose the game. ExecuteCommand
    // would not do here: it swallows a cancellation and would open a second overlay request beside
    // the one RunSearch manages.
    co_await ExecuteCommandSilent(std::make_shared<GameModel::UpdateBattleDefinitionCommand>(**found), token);
    co_return true;
}

Subscription MetaService::ReportRequest() const {
    const Engine::Ref overlay = Kernel().TryLocate<SplashLoadingService>();
    if (overlay) {
        overlay->StartAsyncRequest();
    }
    return Subscription([overlay] {
        if (overlay) {
            overlay->StopAsyncRequest();
        }
    });
}

}  // namespace Korvath::App
