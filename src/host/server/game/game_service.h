#pragma once

#include <list>

#include "backend/engine/engine.h"
#include "backend/model/catalog/catalog.h"
#include "game_model/catalog/kvt_catalog.h"
#include "host/server/storage/player_store.h"

namespace Korvath::Server {

/// A player who has logged in. All connections of one player share it, and the player counts as connected while any
/// copy of it lives.
using PlayerHandle = std::shared_ptr<Backend::PlayerState>;

struct Login {
    PlayerHandle Player;
    Backend::GetPlayerResult Result;
    /// The result's player, serialized as the answer carries it.
    std::string PlayerBytes;
};

/// A player serialized as answers carry it, at a version of it.
struct WrittenPlayer {
    std::shared_ptr<const std::string> Bytes;
    Backend::PlayerDataVersion Version;
};

struct FoundGame {
    Backend::GameId Id;
    /// The player's own, then the enemy.
    std::vector<Backend::Team> Teams;
};

/// What a client can ask for, in the game's own types: the command engine over the store. For one thread at a time.
class GameService {
public:
    /// The largest player, serialized, that a login still carries beside its transaction within one frame.
    static constexpr std::size_t MaxPlayerSize = 1'000'000;
    /// What a login may add of its own, which it keeps whatever the player's size: its time, and a device's locale as
    /// long as any text that a request may carry.
    static constexpr std::size_t LoginAllowance = 512;
    /// The largest player that a change which a client asks for may grow to, a new device token's included, so that
    /// no login after it takes the player past `MaxPlayerSize`. A player that an earlier server let grow past it may
    /// still change in any way that does not make it larger.
    static constexpr std::size_t MaxKeptSize = MaxPlayerSize - LoginAllowance;
    /// The players held in memory, those served last, unless the service is given another bound. Past these, the one
    /// served longest ago lets go of what it holds, its connections staying as they are, and its next request reads it
    /// again from the store.
    static constexpr std::size_t MaxPlayersInMemory = 64;

    GameService(GameModel::KvtCatalogPtr catalog, const std::filesystem::path& dataFolder, bool isDeveloper,
                int maxNewPlayers = PlayerStore::MaxNewPlayers, std::size_t maxPlayersInMemory = MaxPlayersInMemory);

    [[nodiscard]] const Backend::Catalog& Catalog() const { return *_catalog->Raw; }
    [[nodiscard]] PlayerStore& Store() { return _store; }
    /// The players that hold what they are made of in memory.
    [[nodiscard]] std::size_t PlayersInMemory() const;

    /// Logs the player in, making it first if nothing of it is stored. Each login of a player that is connected
    /// already gives the one connected. A new device token stays with the player only while the player stays within
    /// `MaxKeptSize`, and a new locale only while it stays within `MaxPlayerSize`; the login is kept without them.
    [[nodiscard]] Login LogIn(const Backend::PlayerId& id, const Backend::ReadonlyBundle& parameters = {},
                              const Backend::ProfileAttributes& attributes = {});
    [[nodiscard]] Backend::PlayerSnapshotVersioned GetPlayer(Backend::PlayerState& player) const;
    /// The player as `GetPlayer` gives it, serialized.
    [[nodiscard]] WrittenPlayer WritePlayer(Backend::PlayerState& player) const;
    /// The new player's install token, which makes room among the new players only by those not in play.
    [[nodiscard]] std::string IssueInstallToken(const Backend::PlayerId& id);
    /// Keeps a token that the new player brought, as `IssueInstallToken` keeps one that it makes.
    void KeepInstallToken(const Backend::PlayerId& id, std::string_view token);

    /// Keeps what `work` stores only if it returns. Otherwise nothing is stored, and the player that `player` holds is
    /// read again where the work changed it. Either way the player counts as served last.
    void Atomically(const std::function<void()>& work, const PlayerHandle& player);
    /// Throws if `change`, its last, has grown the player past `MaxKeptSize`, beyond which it could soon no longer be
    /// sent whole as a login must. Where what the player weighed before is unknown, as after a change that went
    /// unchecked, any change that leaves it past `MaxKeptSize` counts as having grown it.
    void RequireLoadable(Backend::PlayerState& player, const Backend::Transaction& change);

    [[nodiscard]] bool Accepts(std::string_view commandType) const;
    Backend::Transaction Execute(Backend::PlayerState& player, const Backend::TransactionId& id,
                                 const Backend::ICommand& command);

    [[nodiscard]] FoundGame FindGame(Backend::PlayerState& player, GameModel::GameMode mode);
    /// Of a game that the server did not open for the player, whether never issued or closed, nothing of the player is
    /// recorded: the result keeps and answers the empty player, whatever the player's size.
    Backend::PlayerGameResult FinishGame(Backend::PlayerState& player, const Backend::GameId& id,
                                         std::shared_ptr<const Backend::IGameStatistics> statistics);

private:
    static constexpr std::size_t MinSweep = 64;

    [[nodiscard]] bool IsInPlay(const Backend::PlayerId& id) const;
    /// The player's state: the one connected, else a new one that reads the player from the store.
    [[nodiscard]] PlayerHandle Connect(const Backend::PlayerId& id);
    /// A login with those attributes, if it leaves the player within `bound`.
    [[nodiscard]] std::optional<Login> LogInWithin(const PlayerHandle& player,
                                                   const Backend::ReadonlyBundle& parameters,
                                                   const Backend::ProfileAttributes& attributes, std::size_t bound);
    [[nodiscard]] Login LogInAs(const PlayerHandle& player, const Backend::ReadonlyBundle& parameters,
                                const Backend::ProfileAttributes& attributes);
    /// Counts the player as served last; past the bound, the one served longest ago lets go of what it holds.
    void Served(const PlayerHandle& player) noexcept;

    struct FixedCatalog final : Backend::ICatalogRepository {
        explicit FixedCatalog(Backend::CatalogPtr catalog) : Catalog(std::move(catalog)) {}
        Backend::CatalogPtr GetLatest() override { return Catalog; }

        Backend::CatalogPtr Catalog;
    };

    struct NoShop final : Backend::IPlayerPurchaseRepository {
        bool TrySavePurchase(Backend::IUnitOfWork&, const Backend::IPurchase&, const Backend::TransactionId&) override;
        Backend::TransactionId LoadPurchaseTransaction(Backend::IUnitOfWork&, const Backend::PurchaseId&) override;
    };

    GameModel::KvtCatalogPtr _catalog;
    PlayerStore _store;
    Backend::UnitOfWorkFactory _units;
    NoShop _purchases;
    FixedCatalog _catalogs{_catalog->Raw};
    Backend::DummyAnalyticsService _analytics;
    Backend::CompositeNotificationService _notifications;
    Backend::Engine _engine{{_units, _store, _store, _purchases, _catalogs, _analytics, _notifications}};
    /// The state that the player's connections share.
    std::unordered_map<Backend::PlayerId, std::weak_ptr<Backend::PlayerState>> _online;
    /// The size of `_online` at which those who have left are dropped from it.
    std::size_t _sweepAt = MinSweep;
    /// The players served last, the latest at the end.
    std::list<std::pair<const Backend::PlayerState*, std::weak_ptr<Backend::PlayerState>>> _served;
    std::size_t _maxPlayersInMemory;
};

}  // namespace Korvath::Server
