/*
 * Supplies a test with an engine whose storage, catalog, analytics and push service are plain
 * objects it can set up and look into. InMemoryHost owns them all and wires them into the engine.
 * A test acts through LogIn, Send and Change, then checks the public counters and lists or the
 * snapshot from Stored.
 */
#pragma once

#include <map>
#include <set>

#include "backend/engine/engine.h"

namespace Korvath::Testing {

/// Keeps the first snapshot of each player and every transaction since. For one thread.
class InMemoryRepository final : public Backend::IPlayerDataRepository,
                                 public Backend::IPlayerGameResultsRepository,
                                 public Backend::IPlayerPurchaseRepository,
                                 public Backend::ICatalogRepository {
public:
    // GetLatest hands out whatever is assigned here at the time of the call, so a test changes the
    // catalog by assigning a new one.
    Backend::CatalogPtr Catalog = Backend::Catalog::Empty();
    // Counts calls, including those that find no player.
    int Loads = 0;
    // Counts completed saves only; one that ends in a version conflict is left out.
    int Saves = 0;

    Backend::Option<Backend::PlayerDataForRestore> Load(Backend::IUnitOfWork& unit) override;
    Backend::ISaveDataResult Save(Backend::IUnitOfWork& unit, const Backend::IDataToSave& data) override;
    Backend::Option<Backend::Transaction> FindTransaction(Backend::IUnitOfWork& unit,
                                                          const Backend::TransactionId& id) override;
    std::vector<Backend::Transaction> FindTransactions(Backend::IUnitOfWork& unit, Backend::PlayerDataVersion from,
                                                       Backend::PlayerDataVersion to) override;
    void ProtectPersonalData(Backend::IUnitOfWork& unit, const Backend::PlayerSnapshot& snapshot) override;
    void ReplacePlayerData(Backend::IUnitOfWork& unit, const Backend::PlayerSnapshot& snapshot) override;
    // The answer includes the game being tracked, so a player's first call gives 1.
    int TrackMatchedGame(Backend::IUnitOfWork& unit) override { return ++Of(unit).StartedGames; }
    Backend::Option<Backend::StoredPlayerGameResult> LoadPlayerGameResult(Backend::IUnitOfWork& unit,
                                                                          const Backend::GameId& id) override;
    bool TrySavePurchase(Backend::IUnitOfWork& unit, const Backend::IPurchase& purchase,
                         const Backend::TransactionId& id) override;
    Backend::TransactionId LoadPurchaseTransaction(Backend::IUnitOfWork& unit, const Backend::PurchaseId& id) override;
    Backend::CatalogPtr GetLatest() override { return Catalog; }

private:
    // Data stays empty until a save or a replacement fills it, while the other fields may be in
    // use before that, such as StartedGames.
    struct StoredPlayer {
        std::optional<Backend::PlayerDataForRestore> Data;
        // The current version, which SavePlayer compares. The one inside Data belongs to the
        // snapshot and falls behind as transactions with events are added.
        Backend::PlayerDataVersion Version;
        OrderedMap<Backend::TransactionId, Backend::Transaction> Transactions;
        std::map<Backend::GameId, Backend::StoredPlayerGameResult> Games;
        int StartedGames = 0;
    };

    // Creates an empty record for an unknown player, so even a lookup adds one. References into a
    // std::map stay valid when other players are added.
    StoredPlayer& Of(Backend::IUnitOfWork& unit) { return _players[unit.PlayerId()]; }
    Backend::ISaveDataResult SavePlayer(Backend::IUnitOfWork& unit,
                                        const Backend::PlayerCommandResultTransaction& data);

    std::map<Backend::PlayerId, StoredPlayer> _players;
    // Keyed by purchase across all players, which is how a purchase claimed by one player is
    // refused to another.
    std::map<Backend::PurchaseId, std::pair<Backend::PlayerId, Backend::TransactionId>> _purchases;
};

/// Keeps each action as its event name, or "attach", followed by " name=value" for its texts and ints.
class RecordingAnalytics final : public Backend::DummyAnalyticsService {
public:
    std::vector<std::string> Actions;

    void RegisterActions(const Backend::AnalyticsActions& actions) override;
};

// A test lists tokens in RejectedTokens to make sending to them throw InvalidPushTokenException.
class RecordingPushService final : public Backend::IPushNotificationService {
public:
    std::set<std::string> RejectedTokens;
    /// The token of every attempt.
    std::vector<std::string> Attempts;

    void Send(const Backend::PushTokenId& token, const Backend::PushNotification& message) override;
};

/// An engine over memory, with one player's state.
struct InMemoryHost {
    ManualClock Clock;
    Backend::UnitOfWorkFactory Units{Clock};
    InMemoryRepository Repository;
    RecordingAnalytics Analytics;
    RecordingPushService Push;
    // Members are built in the order they are declared, so the engine must stay below the parts it
    // is given. The repository is passed four times because it fills four roles: player data, game
    // results, purchases and catalog.
    Backend::Engine Engine{{Units, Repository, Repository, Repository, Repository, Analytics, Push}};
    Backend::PlayerState State{Backend::PlayerId("ada")};
    // Shared by the calls of this host, which differ in their transaction ids instead.
    const Backend::RequestId Request{"request"};

    Backend::GetPlayerResult LogIn(Backend::PlayerState& state, const Backend::ReadonlyBundle& parameters = {});
    Backend::GetPlayerResult LogIn() { return LogIn(State); }
    /// As the client, under a new transaction id.
    Backend::Transaction Send(const Backend::ICommand& command);
    // Runs the change with the game server as its source, where Send acts as the client.
    Backend::Transaction Change(const std::function<void(const Backend::PlayerScope&)>& change);
    /// The player as a fresh load gives it.
    [[nodiscard]] Backend::PlayerSnapshot Stored();
};

}  // namespace Korvath::Testing
