#pragma once

#include "app/meta/meta_service.h"
#include "game_model/battle/game_results.h"

namespace Korvath::App {

class IScreenService;

/// Gets a battle's result to the server. The result is written to the preferences first, and deleted only when the
/// server has accepted it, so it survives a crash and a lost link. Sends go on whether or not they are awaited.
class GameResultsService final : public Storey, public IPendingResult {
public:
    static constexpr std::string_view TypeName = "Korvath.Services.GameResultsService";
    static constexpr const char* CachedGameIdKey = "kvt_cached_game_id";
    static constexpr const char* CachedGameKey = "kvt_cached_game_result";
    /// Milliseconds between attempts.
    static constexpr int Delay = 500;
    static constexpr int MaxTryCount = 5;

    /// Later runs read it back, so the names are fixed.
    struct GameResultData {
        int level = 0;
        int waves = 0;
        std::string gameId{};
        int gameMode = 0;
        bool win = false;
        std::vector<int> opponentsLevels{};
        /// "normal", "leave" or "unexpected"
        std::string endType{};

        void Fields(GameModel::JsonNode json);
        bool operator==(const GameResultData&) const = default;
    };

    /// `waves` is the index of the wave in which the battle ended.
    Task<> SaveGameResults(int level, int waves, const std::string& gameId, int gameMode, bool win,
                           const std::vector<GameModel::BattlePlayer>& opponents, const std::string& endType,
                           bool showPostCombat);
    /// One send of up to five attempts. Nothing happens while another is running.
    Task<> SaveGameResults(GameResultData data, bool showPostCombat);

    /// Sends the cached result, or waits for the send that is running.
    Task<> CheckCachedResult();
    Task<> ResendIfIdle() override { return _inProgress ? CompletedTask() : CheckCachedResult(); }

    /// Says that the lobby's screens are up, until the lifetime ends. A post-combat screen that was asked for before,
    /// while the battle scene was still dying, is shown now.
    Task<> EnterLobby(IScreenService& screens, Bindings::ILifetime& lifetime);

    /// Of the last accepted result.
    std::optional<GameModel::GameResultSummary> Summary;
    void ClearSummary() { Summary.reset(); }

    /// True while a result waits in the cache for the server.
    [[nodiscard]] Bindings::IProperty<bool>& ResultWaiting() { return _isResultWaiting; }

    [[nodiscard]] bool IsInProgress() const { return _inProgress; }
    [[nodiscard]] static bool HasCachedGame();
    [[nodiscard]] static std::string CachedGameId();

    static void SaveLocal(const GameResultData& data);
    /// Throws when the cache is unreadable.
    [[nodiscard]] static GameResultData LoadLocalResultCache();
    static void ClearLocal();

private:
    void OnMount() override;
    void NoteCache() { _isResultWaiting.SetValue(HasCachedGame()); }
    Task<> Send(GameResultData data, bool showPostCombat);
    void OnAccepted(const std::string& gameId, const Backend::GameResult& result, bool showPostCombat);
    [[nodiscard]] std::optional<GameModel::GameResultSummary> PrepareGameResultSummary(
        const Backend::GameResult& result) const;
    Task<> ShowPostCombatIfDue();

    MetaService* _metaService = nullptr;
    IScreenService* _lobbyScreens = nullptr;
    bool _inProgress = false;
    bool _isPostCombatDue = false;
    Bindings::ReactiveBoolean _isResultWaiting;
};

}  // namespace Korvath::App
