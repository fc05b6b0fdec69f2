/*
 * Brings a battle's result to the server and the server's answer back to the lobby. A new result
 * is written to the preferences, sent in a few attempts, and on acceptance turned into `Summary`;
 * CheckCachedResult feeds a stored one into the same send. `_inProgress` admits one send at a
 * time, and NoteCache keeps the waiting flag in step with the preferences. The post-combat screen
 * needs both an accepted result and a lobby, whichever comes first. OnMount has to run before a
 * send, which uses `_metaService`.
 */
#include "app/meta/game_results_service.h"

#include "app/definitions/navigation.h"
#include "app/kernel/trace.h"
#include "app/meta/splash_loading_service.h"
#include "engine/preference_store.h"
#include "engine/waits.h"
#include "platform/unhandled.h"

namespace Korvath::App {
namespace {

using Engine::Preferences;

constexpr Trace Log("GameResultsService");

/// Null for a mode that has none.
std::shared_ptr<const Backend::IGameStatistics> StatisticsOf(const GameResultsService::GameResultData& data) {
    switch (static_cast<GameModel::GameMode>(data.gameMode)) {
        case GameModel::GameMode::Skirmish:
            return std::make_shared<GameModel::SkirmishGameStatistics>(data.level, data.win);
        case GameModel::GameMode::Gauntlet:
            return std::make_shared<GameModel::GauntletGameStatistics>(data.level, data.waves, data.opponentsLevels);
        default: return nullptr;
    }
}

/// A full disk must not keep a result from the server, nor turn an accepted one into a failure.
void Flush() {
    RunGuarded([] { Preferences().Save(); });
}

}  // namespace

void GameResultsService::GameResultData::Fields(GameModel::JsonNode json) {
    json("level", level)("waves", waves)("gameId", gameId)("gameMode", gameMode)("win", win);
    json("opponentsLevels", opponentsLevels)("endType", endType);
}

Task<> GameResultsService::SaveGameResults(int level, int waves, const std::string& gameId, int gameMode, bool win,
                                           const std::vector<GameModel::BattlePlayer>& opponents,
                                           const std::string& endType, bool showPostCombat) {
    // A battle lost with waves = 3 is stored as 2, one won as 3.
    GameResultData data{level, win ? waves : waves - 1, gameId, gameMode, win, {}, endType};
    // Counts by the parameter, not by `data.waves`: with waves = 3 the levels of opponents 0 to 2
    // are taken, won or lost. A shorter list makes at() throw before anything is stored.
    for (int wave = 0; wave < waves; ++wave) {
        data.opponentsLevels.push_back(opponents.at(wave).PlayerLevel);
    }
    SaveLocal(data);
    NoteCache();
    return SaveGameResults(std::move(data), showPostCombat);
}

Task<> GameResultsService::SaveGameResults(GameResultData data, bool showPostCombat) {
    return Tasks().Keep(Send(std::move(data), showPostCombat));
}

Task<> GameResultsService::CheckCachedResult() {
    if (!HasCachedGame()) {
        return CompletedTask();
    }
    if (_inProgress) {
        return Tasks().Keep(Engine::WaitUntil([this] { return !_inProgress; }));
    }
    try {
        // The load runs before the send begins, so its exception lands in the catch below. A
        // result resent from the cache asks for no post-combat screen.
        return SaveGameResults(LoadLocalResultCache(), false);
    } catch (const Exception& error) {
        Log.Error("The cached game result is unreadable and has been dropped: {}", error.what());
        // Left in place, the text would fail again at each later check and keep the waiting flag
        // up.
        ClearLocal();
        NoteCache();
        return CompletedTask();
    }
}

void GameResultsService::OnMount() {
    _metaService = &Kernel().Locate<MetaService>();
    NoteCache();
}

Task<> GameResultsService::EnterLobby(IScreenService& screens, Bindings::ILifetime& lifetime) {
    _lobbyScreens = &screens;
    lifetime.Retain([this] { _lobbyScreens = nullptr; });
    return ShowPostCombatIfDue();
}

bool GameResultsService::HasCachedGame() {
    return Preferences().HasKey(CachedGameKey);
}

std::string GameResultsService::CachedGameId() {
    return Preferences().GetString(CachedGameIdKey);
}

void GameResultsService::SaveLocal(const GameResultData& data) {
    Preferences().SetString(CachedGameKey, GameModel::Json::Write(data));
    Preferences().SetString(CachedGameIdKey, data.gameId);
    Flush();
}

GameResultsService::GameResultData GameResultsService::LoadLocalResultCache() {
    auto data = GameModel::Json::Read<GameResultData>(Preferences().GetString(CachedGameKey));
    return Text::IsBlank(data.gameId) ? throw FormatException("It names no game.") : data;
}

void GameResultsService::ClearLocal() {
    Preferences().DeleteKey(CachedGameKey);
    Preferences().DeleteKey(CachedGameIdKey);
    Flush();
}

Task<> GameResultsService::Send(GameResultData data, bool showPostCombat) {
    const auto statistics = StatisticsOf(data);
    if (_inProgress || !statistics) {
        co_return;
    }
    const Engine::Ref overlay = Kernel().TryLocate<SplashLoadingService>();
    // Runs on every way out, whether accepted, cancelled or out of attempts; a flag left set would
    // turn away later sends. It stands after the early return, so a refused send cannot clear the
    // flag of the running one.
    const ScopeExit finished([&] {
        _inProgress = false;
        if (overlay) {
            overlay->HideLoading();
        }
    });
    // No co_await lies between the check of this flag and here, so another send on the same thread
    // cannot slip in between.
    _inProgress = true;
    if (overlay) {
        overlay->ShowLoading();
    }

    // Each failed attempt but a cancelled one is followed by the pause, the fifth included: five
    // failures spend 2.5 seconds in pauses, and the cached result stays.
    for (int attempt = 1; attempt <= MaxTryCount; ++attempt) {
        Log.Info("Try to send game result, try number = {}", attempt);
        try {
            const auto answer =
                co_await _metaService->SaveGameResults(Backend::GameId(data.gameId), statistics, UntilUnmounted());
            OnAccepted(data.gameId, answer.GameResult, showPostCombat);
            co_return;
        } catch (const std::exception& error) {
            Log.Error("Try to send game result ERROR, try number = {}, exception = {}", attempt, error.what());
            if (dynamic_cast<const OperationCanceledException*>(&error)) {
                co_return;
            }
        }
        co_await Engine::DelayRealtime(TimeSpan::FromMilliseconds(Delay));
    }
}

void GameResultsService::OnAccepted(const std::string& gameId, const Backend::GameResult& result, bool showPostCombat) {
    // Another battle's result may have been cached meanwhile.
    if (CachedGameId() == gameId || CachedGameId().empty()) {
        ClearLocal();
    }
    NoteCache();
    Summary = PrepareGameResultSummary(result);
    // Without a summary no screen is asked for. The plain assignment also means that a resend from
    // the cache withdraws a request still pending from an earlier result.
    _isPostCombatDue = showPostCombat && Summary;
    Tasks().Run(ShowPostCombatIfDue());
}

std::optional<GameModel::GameResultSummary> GameResultsService::PrepareGameResultSummary(
    const Backend::GameResult& result) const {
    const auto& playerId = Kernel().RequireProperty<ReactivePlayer>()->PlayerId();
    const auto player = std::ranges::find(result.Participants, playerId, &Backend::GameResult::Player::Id);
    if (player == result.Participants.end() || !player->Scoreline) {
        return std::nullopt;
    }
    auto summary = GameModel::GameResultSummary::Restore(player->Scoreline->Data);
    Log.Info("game summary: rating = {} silver = {} waves = {} exp = {} modules amount = {}", summary.Rating,
             summary.Silver, summary.Waves, summary.Experience, summary.Modules.size());
    return summary;
}

Task<> GameResultsService::ShowPostCombatIfDue() {
    // Without a lobby the exchange is not evaluated, so the request stays pending for EnterLobby.
    // With one, the request is taken back before the screen is shown, so a second call does not
    // show it again.
    const bool isDue = _lobbyScreens && std::exchange(_isPostCombatDue, false);
    return isDue ? _lobbyScreens->ShowScreen(ScreenDefinition::PostCombat) : CompletedTask();
}

}  // namespace Korvath::App
