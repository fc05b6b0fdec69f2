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

    /// Where a stored transaction lies, and a short hash of its key that tells most keys apart where the filter
    /// cannot.
    struct Place {
        std::int64_t Sequence;
        std::uint32_t Fingerprint;
    };

    /// Where a player's transactions lie, and the version that a save must find.
    struct History {
        Backend::PlayerDataVersion Version = Backend::PlayerDataVersion::Initial;
        /// All the player's transactions, oldest first.
        std::vector<Place> Places;
        /// How many of them a load skips, since the snapshot holds what they did.
        std::size_t InSnapshot = 0;
        /// Of all the player's transactions, so that a new command's key is mostly known to be new without a read.
        KeyFilter Keys;
    };

    void Migrate();
    [[nodiscard]] Backend::Option<Backend::Transaction> FindStored(const Backend::PlayerId& player,
                                                                   std::string_view key);
    [[nodiscard]] History& HistoryOf(const Backend::PlayerId& player);

    /// Reads every player's history in one pass over all the transactions, once after opening or a rollback.
    void ReadHistories();

    Database _database;
    /// Each player's, as read or written since the last transaction that rolled back: only this store writes them.
    /// All players' transactions lie in the order they were saved, so that a command's row goes after all the others.
    std::unordered_map<Backend::PlayerId, History> _histories;
    bool _hasHistories = false;
    std::int64_t _lastSequence = 0;
};

}  // namespace Korvath::Server
