#pragma once

#include "backend/engine/persistence/repositories.h"
#include "game_model/battle/battle_records.h"
#include "host/server/storage/database.h"
#include "host/server/storage/key_filter.h"

namespace Korvath::Server {

/// All that the server keeps. A player is the latest snapshot and the transactions after it. For one thread at a time.
class PlayerStore final : public Backend::IPlayerDataRepository, public Backend::IPlayerGameResultsRepository {
public:
    /// Versions from one snapshot to the next, which bounds what a load replays.
    static constexpr int SnapshotInterval = 50;

    /// The open games that a player may have before older ones of the same mode are closed.
    static constexpr int MaxOpenGames = 16;
    /// Players who have changed nothing since the login that made them. Past these, the oldest are forgotten.
    static constexpr int MaxNewPlayers = 1000;

    explicit PlayerStore(const std::filesystem::path& folder);

    /// Keeps all that `change` stores, or nothing if it throws.
    void Transact(const std::function<void()>& change);

    /// A new secret by which a new player logs in. Only its hash is kept.
    [[nodiscard]] std::string IssueInstallToken(const Backend::PlayerId& player);
    [[nodiscard]] Backend::Option<Backend::PlayerId> FindPlayerByInstallToken(std::string_view token);

    /// A new game, which stays open until the player's result of it is saved.
    [[nodiscard]] Backend::GameId OpenGame(const Backend::PlayerId& player, GameModel::GameMode mode);
    [[nodiscard]] bool IsGameOpen(const Backend::PlayerId& player, const Backend::GameId& game,
                                  GameModel::GameMode mode);
    [[nodiscard]] bool IsGameOpen(const Backend::PlayerId& player, const Backend::GameId& game);
    /// Whether the id names a game of the player, open or finished, or could name one: no command may take it.
    [[nodiscard]] bool IsGameId(const Backend::PlayerId& player, std::string_view id);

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
    Backend::ISaveDataResult SaveTransaction(Backend::IUnitOfWork& unit,
                                             const Backend::PlayerCommandResultTransaction& data, std::string_view key);
    void Forget(std::string_view player);
    void SaveGameResult(const Backend::PlayerId& player, const Backend::IFinishedGame& game,
                        const Backend::Option<Backend::PlayerGameResultScoreline>& scoreline);

    /// What a load reads besides the snapshot, and the version that a save must find.
    struct History {
        Backend::PlayerDataVersion Version = Backend::PlayerDataVersion::Initial;
        /// The keys of the transactions that changed the player after its snapshot, oldest first.
        std::vector<std::string> SinceSnapshot;
        /// Of all the player's transactions, so that a new command's key is mostly known to be new without a read.
        KeyFilter Keys;
    };

    void Migrate();
    [[nodiscard]] Backend::Option<Backend::Transaction> FindStored(const Backend::PlayerId& player,
                                                                   std::string_view key);
    [[nodiscard]] History& HistoryOf(const Backend::PlayerId& player);

    Database _database;
    /// Each player's, as read or written since the last transaction that rolled back: only this store writes them.
    /// Transactions are kept by their keys alone, so that a command writes one place, and this finds a load's.
    std::unordered_map<Backend::PlayerId, History> _histories;
};

}  // namespace Korvath::Server
