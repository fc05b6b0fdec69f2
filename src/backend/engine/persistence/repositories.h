#pragma once

#include <variant>

#include "backend/engine/infrastructure/unit_of_work.h"
#include "backend/engine/persistence/finished_game.h"
#include "backend/model/records/purchase.h"

// The storage that a host gives the engine. The unit of work names the player, the transaction and its time; calls are
// synchronous, and those of different players may come from different threads.
namespace Korvath::Backend {

/// The stored player changed after this unit of work loaded it. The operation may be repeated.
KORVATH_EXCEPTION(OptimisticLockException, OrvaneException);

/// The live player as one unit of work sees it.
struct PlayerData {
    /// The version that was loaded.
    PlayerDataVersion Version;
    Player& Entities;

    [[nodiscard]] PlayerSnapshot CreateSnapshot() const { return Entities.CreateSnapshot(); }
    void ApplyTransactions(std::span<const Transaction> transactions) {
        for (const auto& transaction : transactions) {
            Entities.Replay(transaction.Events);
            Version = transaction.VersionAfterExecution;
        }
    }
};

struct PlayerDataForRestore {
    /// Of the snapshot.
    PlayerDataVersion Version;
    PlayerSnapshot Snapshot;
    /// Those saved after the snapshot, oldest first.
    std::vector<Transaction> Transactions;
};

// What a save is given. The references hold during the call.

struct PlayerCommandResultTransaction {
    const PlayerData& Player;
    const std::vector<EventEnvelope>& TransactionEvents;
    ReadonlyBundle Attributes;
};

struct BotGameResultTransaction {
    const IFinishedGame& Game;
    Option<PlayerGameResultScoreline> Scoreline;
};

struct PlayerGameResultTransaction : PlayerCommandResultTransaction {
    const IFinishedGame& Game;
    Option<PlayerGameResultScoreline> Scoreline;
};

using IDataToSave = std::variant<PlayerCommandResultTransaction, PlayerGameResultTransaction, BotGameResultTransaction>;

namespace DataToSave {

[[nodiscard]] inline IDataToSave CommandResult(const PlayerData& player, const std::vector<EventEnvelope>& events,
                                               const ReadonlyBundle& attributes) {
    return PlayerCommandResultTransaction{player, events, attributes};
}

[[nodiscard]] inline IDataToSave PlayerGameResult(const PlayerData& player, const std::vector<EventEnvelope>& events,
                                                  const IFinishedGame& game,
                                                  const Option<PlayerGameResultScoreline>& scoreline,
                                                  const ReadonlyBundle& attributes) {
    return PlayerGameResultTransaction{{player, events, attributes}, game, scoreline};
}

[[nodiscard]] inline IDataToSave BotGameResult(const IFinishedGame& game,
                                               const Option<PlayerGameResultScoreline>& scoreline) {
    return BotGameResultTransaction{game, scoreline};
}

}  // namespace DataToSave

struct PlayerDataVersionIncreased {
    PlayerDataVersion NewVersion;
};

/// Saved without a new version.
struct PlayerDataSavedSuccessfully {};

using ISaveDataResult = std::variant<PlayerDataVersionIncreased, PlayerDataSavedSuccessfully>;

class IPlayerDataRepository {
public:
    virtual ~IPlayerDataRepository() = default;
    [[nodiscard]] virtual Option<PlayerDataForRestore> Load(IUnitOfWork& unit) = 0;
    /// Stores the outcome under the unit's transaction id. Throws `OptimisticLockException` when the stored version is
    /// no longer the one that the data was loaded with.
    virtual ISaveDataResult Save(IUnitOfWork& unit, const IDataToSave& data) = 0;
    [[nodiscard]] virtual Option<Transaction> FindTransaction(IUnitOfWork& unit, const TransactionId& id) = 0;
    /// Oldest first.
    [[nodiscard]] virtual std::vector<Transaction> FindTransactions(IUnitOfWork& unit, PlayerDataVersion from,
                                                                    PlayerDataVersion to) = 0;
    // Both store the snapshot in place of the player.
    virtual void ProtectPersonalData(IUnitOfWork& unit, const PlayerSnapshot& snapshot) = 0;
    virtual void ReplacePlayerData(IUnitOfWork& unit, const PlayerSnapshot& snapshot) = 0;
    /// Counts a started game and gives the player's count.
    virtual int TrackMatchedGame(IUnitOfWork& unit) = 0;
};

namespace PlayerDataRepositoryCompanion {
[[nodiscard]] inline Option<Transaction> FindAttachedTransaction(IPlayerDataRepository& repository, IUnitOfWork& unit) {
    return repository.FindTransaction(unit, unit.TransactionId());
}
}  // namespace PlayerDataRepositoryCompanion

class IPlayerGameResultsRepository {
public:
    virtual ~IPlayerGameResultsRepository() = default;
    [[nodiscard]] virtual Option<StoredPlayerGameResult> LoadPlayerGameResult(IUnitOfWork& unit, const GameId& id) = 0;
};

/// A purchase belongs to the first player who presents it. Both operations throw `PurchaseVerificationException` for
/// another player's: transactions are found per player, so one receipt would otherwise credit them all.
class IPlayerPurchaseRepository {
public:
    virtual ~IPlayerPurchaseRepository() = default;
    /// False when the purchase was recorded before.
    virtual bool TrySavePurchase(IUnitOfWork& unit, const IPurchase& purchase, const TransactionId& id) = 0;
    [[nodiscard]] virtual TransactionId LoadPurchaseTransaction(IUnitOfWork& unit, const PurchaseId& id) = 0;
};

class ICatalogRepository {
public:
    virtual ~ICatalogRepository() = default;
    [[nodiscard]] virtual CatalogPtr GetLatest() = 0;
};

}  // namespace Korvath::Backend
