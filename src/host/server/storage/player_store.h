#pragma once

#include <deque>

#include "backend/engine/persistence/repositories.h"
#include "game_model/battle/battle_records.h"
#include "host/server/storage/database.h"
#include "host/server/storage/player_runs.h"

namespace Korvath::Server {

/// All that the server keeps. A player is the latest snapshot and the transactions after it, a command's under the id
/// that its client chose and a game's under the game's id, apart from each other. Every read of a player goes by the
/// indexes of that player's own rows, and the database refuses a second transaction under one key of a player and a
/// second change under one version. For one thread at a time.
class PlayerStore final : public Backend::IPlayerDataRepository, public Backend::IPlayerGameResultsRepository {
public:
    /// Versions from one snapshot to the next, which bounds what a load replays.
    static constexpr int SnapshotInterval = 50;

    /// The open games that a player may have before older ones of the same mode are closed.
    static constexpr int MaxOpenGames = 16;
    /// Players who have done nothing but log in again since the login that made them, unless the store is given
    /// another bound. Past these, the oldest who are neither connected nor in a game are forgotten, a few at each
    /// login; while those cannot be, there are more. One forgotten loses nothing: its token brings it back as the same
    /// new player, and the client takes the player that each login answers whatever version it held.
    static constexpr int MaxNewPlayers = 1000;
    /// The bytes of the players' latest results held to find the parts that did not change, of all players together.
    static constexpr std::size_t MaxRecentRunBytes = 16 * 1024 * 1024;
    /// Players whose stored versions are remembered. Past these, all are read again as they are needed.
    static constexpr std::size_t MaxRememberedVersions = 10'000;

    explicit PlayerStore(const std::filesystem::path& folder, int maxNewPlayers = MaxNewPlayers);

    /// Keeps all that `change` stores, or nothing if it throws. What is remembered of players whose saves it rolled
    /// back is read again; nothing else is.
    void Transact(const std::function<void()>& change);

    /// A new secret by which a new player logs in, of the form that `IsWellFormedInstallToken` accepts.
    [[nodiscard]] static std::string NewInstallToken();
    [[nodiscard]] static bool IsWellFormedInstallToken(std::string_view token);
    /// The id of the new player that `token` makes. It follows from the token alone, by a one-way digest apart from
    /// the one under which the token is kept, so neither tells the other, and a new player that was forgotten comes
    /// back under its own id.
    [[nodiscard]] static Backend::PlayerId NewPlayerOf(std::string_view token);
    /// Whether anything of the player is kept.
    [[nodiscard]] bool IsStored(const Backend::PlayerId& player);

    /// Keeps `token` as the secret by which the new player `player` logs in, and makes room among the new players:
    /// of the oldest few, those not connected are forgotten, and a connected one goes behind the others. Only the
    /// token's hash is kept.
    void KeepInstallToken(const Backend::PlayerId& player, std::string_view token,
                          const std::function<bool(const Backend::PlayerId&)>& isConnected = {});
    /// A new token, kept for `player`.
    [[nodiscard]] std::string IssueInstallToken(const Backend::PlayerId& player,
                                                const std::function<bool(const Backend::PlayerId&)>& isConnected = {});
    [[nodiscard]] Backend::Option<Backend::PlayerId> FindPlayerByInstallToken(std::string_view token);
    /// The version that the player's next save must find, 0 for one of whom nothing is stored.
    [[nodiscard]] Backend::PlayerDataVersion StoredVersion(const Backend::PlayerId& player) {
        return Stored(player).Version;
    }
    /// Counts the players forgotten and the transactions rolled back: while it stays, a token that named a player
    /// names it still.
    [[nodiscard]] std::uint64_t Losses() const { return _losses; }
    /// `lost` is told of each player that is forgotten, and of each whose save a rollback undid, so that what was
    /// read of it is read again.
    void WhenLost(std::function<void(const Backend::PlayerId&)> lost) { _lost = std::move(lost); }

    /// A new game, under an id that the player has no result of, which stays open until the player's result of it is
    /// saved.
    [[nodiscard]] Backend::GameId OpenGame(const Backend::PlayerId& player, GameModel::GameMode mode);
    [[nodiscard]] bool IsGameOpen(const Backend::PlayerId& player, const Backend::GameId& game,
                                  GameModel::GameMode mode);
    [[nodiscard]] bool IsGameOpen(const Backend::PlayerId& player, const Backend::GameId& game);
    /// The player that the result of `game` that `player` saves next records, written already, so that it is not
    /// written again: until `ForgetWritten`.
    void RecordWritten(const Backend::PlayerId& player, const Backend::GameId& game,
                       std::shared_ptr<const std::string> bytes) {
        _recordedWritten = {player, game, std::move(bytes)};
    }
    /// Whether a result was saved under those bytes since `RecordWritten`, which a result already kept is not.
    [[nodiscard]] bool WasWrittenRecorded() const { return _recordedWritten && _recordedWritten->IsUsed; }
    void ForgetWritten() { _recordedWritten.reset(); }
    /// The database's work since opening, in its own steps.
    [[nodiscard]] std::int64_t Steps() const { return _database.Steps(); }

    Backend::Option<Backend::PlayerDataForRestore> Load(Backend::IUnitOfWork& unit) override;
    Backend::ISaveDataResult Save(Backend::IUnitOfWork& unit, const Backend::IDataToSave& data) override;
    Backend::Option<Backend::Transaction> FindTransaction(Backend::IUnitOfWork& unit,
                                                          const Backend::TransactionId& id) override;
    /// Those that lead from one version to the other.
    std::vector<Backend::Transaction> FindTransactions(Backend::IUnitOfWork& unit, Backend::PlayerDataVersion from,
                                                       Backend::PlayerDataVersion to) override;
    Backend::Option<Backend::StoredPlayerGameResult> LoadPlayerGameResult(Backend::IUnitOfWork& unit,
                                                                          const Backend::GameId& id) override;

    // The local server has no administration and no analytics: these throw `NotSupportedException`.
    void ProtectPersonalData(Backend::IUnitOfWork& unit, const Backend::PlayerSnapshot& snapshot) override;
    void ReplacePlayerData(Backend::IUnitOfWork& unit, const Backend::PlayerSnapshot& snapshot) override;
    int TrackMatchedGame(Backend::IUnitOfWork& unit) override;

private:
    enum class KeyKind : std::int64_t;

    void Migrate();
    /// Gives the games' transactions keys of their own, apart from the commands' ids.
    void KeepGamesApart(bool isIndexed);
    Backend::ISaveDataResult SaveTransaction(Backend::IUnitOfWork& unit,
                                             const Backend::PlayerCommandResultTransaction& data, KeyKind kind,
                                             std::string_view id);
    /// Where a login's change is kept in place of the player's last change, if that was a login too, and what the one
    /// row then holds: it leads from its own version before to the new login's.
    struct Fold {
        std::vector<Backend::EventEnvelope> Events;
        /// The version after the change whose row takes the login's place.
        Backend::PlayerDataVersion At;
    };
    struct Remembered;
    /// `isSnapshot` tells that the login's save writes a snapshot, under which a login's change before the last one
    /// may be joined as well.
    [[nodiscard]] std::optional<Fold> FoldedLogin(const Backend::PlayerId& player, const Remembered& stored,
                                                  const std::vector<Backend::EventEnvelope>& login, bool isSnapshot);
    /// Forgets the oldest new players who are not in play, while there are too many, looking at only a few.
    void MakeRoom(const Backend::PlayerId& player, const std::function<bool(const Backend::PlayerId&)>& isConnected);
    /// Deletes all that is kept of a player taken out of the new ones.
    void Forget(std::string_view player);
    void SaveGameResult(const Backend::PlayerId& player, const Backend::IFinishedGame& game,
                        const Backend::Option<Backend::PlayerGameResultScoreline>& scoreline);
    /// Cuts the results that earlier servers kept whole into runs.
    void KeepResultsInRuns();
    /// Keeps the runs of `snapshot` that the player does not keep yet, and gives what joins them into it again.
    [[nodiscard]] Bytes KeepRuns(std::string_view player, ByteView snapshot);
    [[nodiscard]] Bytes JoinRuns(std::string_view player, ByteView runs);
    [[nodiscard]] Backend::Option<Backend::Transaction> FindStored(const Backend::PlayerId& player, KeyKind kind,
                                                                   std::string_view id);
    /// A new player where it was kept among them.
    struct InLine {
        std::int64_t Place;
        Backend::PlayerId Player;
    };
    [[nodiscard]] std::deque<InLine>& Line();

    struct Remembered {
        /// The version that the player's next save must find.
        Backend::PlayerDataVersion Version;
        bool IsNew = false;
        /// Whether `LastLogin` tells what the player's last change is, as it does once this store has written it.
        bool IsLastChangeKnown = false;
        /// The events of the last change where they are what one login wrote and a load replays them after the
        /// snapshot, so that the next login may take its place without reading it.
        std::shared_ptr<const std::vector<Backend::EventEnvelope>> LastLogin;
    };
    [[nodiscard]] Remembered Stored(const Backend::PlayerId& player);
    void Remember(const Backend::PlayerId& player, Remembered stored);
    [[nodiscard]] int NewPlayers();
    /// Counts what the last statement did to the new players.
    void CountNewPlayers(int sign);

    Database _database;
    /// Chooses where the runs of a result's player end, kept in the file.
    Bytes _runKey;
    struct Recorded {
        Backend::PlayerId Player;
        Backend::GameId Game;
        std::shared_ptr<const std::string> Bytes;
        bool IsUsed = false;
    };
    std::optional<Recorded> _recordedWritten;
    /// The runs of the players' latest results, so that a part of a player that has not changed since is not cut and
    /// digested again.
    RecentRuns _recentRuns{MaxRecentRunBytes};
    int _maxNewPlayers;
    /// Only this store writes the players, so what it wrote is known without a read, until a rollback.
    std::unordered_map<Backend::PlayerId, Remembered> _remembered;
    /// The players whose versions changed within the outermost transaction that is open.
    std::vector<Backend::PlayerId> _changedInTransaction;
    /// How many new players are kept, once counted.
    std::optional<int> _newPlayers;
    /// The new players in the order in which room is made among them, once read: the oldest first, and those passed
    /// over while connected behind the others. It may still hold some who are no longer new.
    std::optional<std::deque<InLine>> _line;
    /// Whether the outermost transaction that is open changed the new players.
    bool _areNewPlayersChanged = false;
    int _depth = 0;
    std::uint64_t _losses = 0;
    std::function<void(const Backend::PlayerId&)> _lost;
};

}  // namespace Korvath::Server
