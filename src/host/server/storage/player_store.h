#pragma once

#include "backend/engine/persistence/repositories.h"
#include "game_model/battle/battle_records.h"
#include "host/server/storage/database.h"

namespace Korvath::Server {

/// All that the server keeps. A player is the latest snapshot and the transactions after it, a command's under the id
/// that its client chose and a game's under the game's id, apart from each other, and each game's result with the
/// player as the game recorded it. Every read of a player goes by the indexes of that player's own rows, and the
/// database refuses a second transaction under one key of a player and a second change under one version. Nothing is
/// held in memory in front of the database. For one thread at a time.
class PlayerStore final : public Backend::IPlayerDataRepository, public Backend::IPlayerGameResultsRepository {
public:
    /// Versions from one snapshot to the next, which bounds what a load replays.
    static constexpr int SnapshotInterval = 50;

    /// The open games that a player may have before older ones of the same mode are closed.
    static constexpr int MaxOpenGames = 16;
    /// Players who have done nothing but log in since the login that made them, unless the store is given another
    /// bound. Past these, the oldest who are neither connected nor in a game are forgotten at each login. One forgotten
    /// loses nothing: its token brings it back as the same new player, and the client takes the player that each login
    /// answers whatever version it held.
    static constexpr int MaxNewPlayers = 1000;

    explicit PlayerStore(const std::filesystem::path& folder, int maxNewPlayers = MaxNewPlayers);

    /// Keeps all that `change` stores, or nothing if it throws.
    void Transact(const std::function<void()>& change) { _database.Transact(change); }

    /// A new secret by which a new player logs in, of the form that `IsWellFormedInstallToken` accepts.
    [[nodiscard]] static std::string NewInstallToken();
    [[nodiscard]] static bool IsWellFormedInstallToken(std::string_view token);
    /// The id of the new player that `token` makes. It follows from the token alone, by a one-way digest apart from
    /// the one under which the token is kept, so neither tells the other, and a new player that was forgotten comes
    /// back under its own id.
    [[nodiscard]] static Backend::PlayerId NewPlayerOf(std::string_view token);
    /// Whether anything of the player is kept.
    [[nodiscard]] bool IsStored(const Backend::PlayerId& player);

    /// Keeps `token` as the secret by which the new player `player` logs in, and makes room among the new players by
    /// forgetting the oldest that are not connected. Only the token's hash is kept.
    void KeepInstallToken(const Backend::PlayerId& player, std::string_view token,
                          const std::function<bool(const Backend::PlayerId&)>& isConnected = {});
    /// A new token, kept for `player`.
    [[nodiscard]] std::string IssueInstallToken(const Backend::PlayerId& player,
                                                const std::function<bool(const Backend::PlayerId&)>& isConnected = {});
    [[nodiscard]] Backend::Option<Backend::PlayerId> FindPlayerByInstallToken(std::string_view token);
    /// The version that the player's next save must find, 0 for one of whom nothing is stored.
    [[nodiscard]] Backend::PlayerDataVersion StoredVersion(const Backend::PlayerId& player);

    /// A new game, under an id that the player has no result of, which stays open until the player's result of it is
    /// saved.
    [[nodiscard]] Backend::GameId OpenGame(const Backend::PlayerId& player, GameModel::GameMode mode);
    [[nodiscard]] bool IsGameOpen(const Backend::PlayerId& player, const Backend::GameId& game,
                                  GameModel::GameMode mode);
    [[nodiscard]] bool IsGameOpen(const Backend::PlayerId& player, const Backend::GameId& game);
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
    /// Joins the results that the layout before cut into runs into whole players again.
    void KeepResultsWhole();
    Backend::ISaveDataResult SaveTransaction(Backend::IUnitOfWork& unit,
                                             const Backend::PlayerCommandResultTransaction& data, KeyKind kind,
                                             std::string_view id);
    /// Forgets the oldest new players who are not in play, while there are too many.
    void MakeRoom(const Backend::PlayerId& player, const std::function<bool(const Backend::PlayerId&)>& isConnected);
    /// Deletes all that is kept of a player taken out of the new ones.
    void Forget(std::string_view player);
    void SaveGameResult(const Backend::PlayerId& player, const Backend::IFinishedGame& game,
                        const Backend::Option<Backend::PlayerGameResultScoreline>& scoreline);

    Database _database;
    int _maxNewPlayers;
};

}  // namespace Korvath::Server
