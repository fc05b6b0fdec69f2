#pragma once

#include <list>
#include <optional>
#include <unordered_set>

#include "backend/engine/engine.h"
#include "game_model/catalog/kvt_catalog.h"
#include "host/server/network/catalog_answers.h"
#include "host/server/network/json_bounds.h"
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

/// A player serialized as answers carry it, at a version of it. Shared, since a player may be as large as a login
/// carries and is written once for each version that is asked for whole.
struct WrittenPlayer {
    std::shared_ptr<const std::string> Bytes;
    Backend::PlayerDataVersion Version;
};

struct FoundGame {
    Backend::GameId Id;
    /// The player's own, then the enemy.
    std::vector<Backend::Team> Teams;
    /// The player's member of its own team, written.
    std::shared_ptr<const std::string> PlayerBytes;
};

struct FinishedGame {
    Backend::PlayerGameResult Result;
    /// The result's player, written, where the game recorded the player as it was when the result came; otherwise
    /// empty, and the result's snapshot is what was recorded.
    std::shared_ptr<const std::string> PlayerBytes;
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
    /// The players of the latest logins that are held after their connections have gone, so that a player who comes
    /// back soon is not read again: at most so many, and at most so many bytes of memory, a player taken to hold three
    /// times the bytes that it is written in, `HeldPlayerOverhead` and `HeldBytesPerItem` for each item of its
    /// inventory (the starter player holds some 110 KiB for its 0.4 KiB; one of 1 MB grown by device tokens some
    /// 1.2 MB with the bytes that it was last written in, and one of 0.95 MB made of 21,000 modules 12 to 15 MB).
    static constexpr std::size_t MaxHeldPlayers = 256;
    static constexpr std::size_t MaxHeldBytes = 64 * 1024 * 1024;
    static constexpr std::size_t HeldPlayerOverhead = 128 * 1024;
    static constexpr std::size_t HeldBytesPerItem = 560;
    /// What all players in memory, those connected included, are taken to hold together at most, counted as a held
    /// player is. Past it, the player served longest ago lets go of what it holds in memory, its connections staying
    /// as they are, and its next request reads it again from the store. As many starter players as there may be
    /// connections, each taken to hold some 132 KiB, fit within it; of players made of 21,000 modules, some 39.
    static constexpr std::size_t MaxPlayerBytes = 576 * 1024 * 1024;

    /// What a player weighs, as the answer to a login writes it, before a change and after it.
    struct PlayerSizes {
        /// Unknown where the player was weighed neither at the version before the change, by a login or the check of
        /// the change before, nor as the change read it.
        std::optional<std::size_t> Before;
        std::size_t After = 0;
    };

    GameService(GameModel::KvtCatalogPtr catalog, const std::filesystem::path& dataFolder, bool isDeveloper,
                int maxNewPlayers = PlayerStore::MaxNewPlayers, std::size_t maxPlayerBytes = MaxPlayerBytes);

    [[nodiscard]] const Backend::Catalog& Catalog() const { return *_catalog->Raw; }
    [[nodiscard]] const CatalogAnswers& CatalogParts() const { return _catalogParts; }
    /// How much JSON each kind of command and of game statistics may carry with this catalog.
    [[nodiscard]] const JsonBounds& Bodies() const { return _bodies; }
    [[nodiscard]] PlayerStore& Store() { return _store; }
    /// What the players held after their connections have gone are taken to hold together, within `MaxHeldBytes`.
    [[nodiscard]] std::size_t HeldBytes() const { return _heldBytes; }
    /// What the players in memory, connected or held, are taken to hold together, within the bound that the service
    /// was made with. Players that nothing holds any more may still be counted until the bound is reached.
    [[nodiscard]] std::size_t PlayerBytes() const { return _playerBytes; }

    /// Logs the player in, making it first if nothing of it is stored. Each login of a player that is connected
    /// already gives the one connected, and one of the latest logins' players that is held still and is what the store
    /// holds gives that one.
    [[nodiscard]] Login LogIn(const Backend::PlayerId& id, const Backend::ReadonlyBundle& parameters = {},
                              const Backend::ProfileAttributes& attributes = {});
    [[nodiscard]] Backend::PlayerSnapshotVersioned GetPlayer(Backend::PlayerState& player) const;
    /// The player as `GetPlayer` gives it, serialized: only the parts that changes touched since it was last written
    /// are written again.
    [[nodiscard]] WrittenPlayer WritePlayer(Backend::PlayerState& player) const;
    /// The new player's install token, which makes room among the new players only by those not in play.
    [[nodiscard]] std::string IssueInstallToken(const Backend::PlayerId& id);
    /// Keeps a token that the new player brought, as `IssueInstallToken` keeps one that it makes.
    void KeepInstallToken(const Backend::PlayerId& id, std::string_view token);

    /// Keeps what `work` stores only if it returns. Otherwise nothing is stored, and what the work changed of the
    /// player that `player` holds is taken back, or the player read again where its change cannot be. Either way the
    /// player counts as served last, and the players served longest ago let go of what they hold in memory where all
    /// together hold more than they may.
    void Atomically(const std::function<void()>& work, const PlayerHandle& player);
    /// Throws if `change`, its last, has grown the player past `MaxKeptSize`, beyond which it could soon no longer be
    /// sent whole as a login must. Where what the player weighed before is unknown, as after a change that went
    /// unchecked, any change that leaves it past `MaxKeptSize` counts as having grown it.
    void RequireLoadable(Backend::PlayerState& player, const Backend::Transaction& change);
    /// What the player weighed before `change`, its last, and weighs after it: only the parts that the change touched
    /// are weighed again, where the player was weighed at the version before. A change that stored nothing new, as a
    /// repeat, leaves the two equal.
    [[nodiscard]] PlayerSizes Weigh(Backend::PlayerState& player, const Backend::Transaction& change) const;

    [[nodiscard]] bool Accepts(std::string_view commandType) const;
    /// Weighs the player before the change only where it reads the player: one cached was weighed at its version by
    /// the login or the check of the change that left it there. Of a player within `UndoMargin` of `MaxKeptSize`, or
    /// past it, what the change touches is kept as it was, so that a refusal at the kept size takes back only that.
    Backend::Transaction Execute(Backend::PlayerState& player, const Backend::TransactionId& id,
                                 const Backend::ICommand& command);
    static constexpr std::size_t UndoMargin = 64 * 1024;

    [[nodiscard]] FoundGame FindGame(Backend::PlayerState& player, GameModel::GameMode mode);
    /// Of a game that the server did not open for the player, whether never issued or closed, nothing of the player is
    /// recorded: the result keeps and answers the empty player, whatever the player's size.
    FinishedGame FinishGame(Backend::PlayerState& player, const Backend::GameId& id,
                            std::shared_ptr<const Backend::IGameStatistics> statistics);

private:
    static constexpr std::size_t MinSweep = 64;

    static void RequireLoadable(std::size_t playerSize);
    /// Puts the player back as it was before the change of the current request, as weighed and written then too.
    /// False where that cannot be done, and the player is then to be read again.
    [[nodiscard]] bool TakeBack(Backend::PlayerState& player, std::uint64_t markBefore);
    /// Reads the player, which is not cached, and weighs it whole, so that the change after it knows what the player
    /// weighed before.
    void ReadWeighed(Backend::PlayerState& player) const;
    [[nodiscard]] bool IsInPlay(const Backend::PlayerId& id) const;
    /// The player's state, connected: the one connected, else the one held if the store holds it as it is, else a new
    /// one that reads the player from the store, for which the oldest held is let go of first where as many are held
    /// as may be.
    [[nodiscard]] PlayerHandle Connect(const Backend::PlayerId& id);
    /// Holds the player of a login, written in `bytes`, past its connections, and lets go of the oldest past the
    /// bounds.
    void Hold(const PlayerHandle& player, std::size_t bytes);
    /// The bytes that a held player is now written in, if it is held.
    void WeighHeld(const Backend::PlayerState& player, std::size_t bytes);
    void LetGo(const Backend::PlayerId& id);
    /// Weighs again what the player holds in memory and counts it as served last; then, past the bound on what all
    /// players hold, the others served longest ago let go of what they hold, as many as that takes.
    void Served(const PlayerHandle& player) noexcept;
    [[nodiscard]] Login LogInAs(const PlayerHandle& player, const Backend::ReadonlyBundle& parameters,
                                const Backend::ProfileAttributes& attributes);
    /// A login without a device token, whose locale stays with the player unless that would take it past
    /// `MaxPlayerSize`.
    [[nodiscard]] Login LogInWithinBound(const PlayerHandle& player, const Backend::ReadonlyBundle& parameters,
                                         const Backend::ProfileAttributes& attributes);
    /// A login with a device token, which stays with the player unless that would make it too large to load.
    [[nodiscard]] Login LogInKeepingTokenIfLoadable(const PlayerHandle& player,
                                                    const Backend::ReadonlyBundle& parameters,
                                                    const Backend::ProfileAttributes& attributes);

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
    JsonBounds _bodies{*_catalog};
    CatalogAnswers _catalogParts{*_catalog->Raw};
    PlayerStore _store;
    Backend::UnitOfWorkFactory _units;
    NoShop _purchases;
    FixedCatalog _catalogs{_catalog->Raw};
    Backend::DummyAnalyticsService _analytics;
    Backend::CompositeNotificationService _notifications;
    Backend::Engine _engine{{_units, _store, _store, _purchases, _catalogs, _analytics, _notifications}};
    struct Online {
        /// The handle that the player's connections share.
        PlayerHandle::weak_type Connection;
        std::weak_ptr<Backend::PlayerState> State;
    };
    std::unordered_map<Backend::PlayerId, Online> _online;
    struct Held {
        std::shared_ptr<Backend::PlayerState> State;
        /// Of memory, as it is taken to hold.
        std::size_t Bytes = 0;
        std::list<Backend::PlayerId>::iterator Place;
    };
    std::unordered_map<Backend::PlayerId, Held> _held;
    /// The held players, the latest login's last.
    std::list<Backend::PlayerId> _heldOrder;
    std::size_t _heldBytes = 0;
    /// Players whose last new device token was not kept, as they were too large for it.
    std::unordered_set<Backend::PlayerId> _full;
    /// Every player that may hold anything in memory, the one served last at the end of `_residentOrder`.
    struct Resident {
        std::weak_ptr<Backend::PlayerState> State;
        /// Of memory, as it is taken to hold at its last request.
        std::size_t Bytes = 0;
        std::list<Backend::PlayerId>::iterator Place;
    };
    std::unordered_map<Backend::PlayerId, Resident> _resident;
    std::list<Backend::PlayerId> _residentOrder;
    std::size_t _playerBytes = 0;
    std::size_t _maxPlayerBytes;
    /// The player whose change may be taken back, at the mark that it had before the change, and what it was weighed
    /// and written in then.
    Backend::PlayerState* _undoing = nullptr;
    std::uint64_t _undoingFrom = 0;
    std::vector<std::pair<TypeKey, std::shared_ptr<void>>> _undoingModels;
    /// The size of `_online` at which those who have left are dropped from it.
    std::size_t _sweepAt = MinSweep;
};

}  // namespace Korvath::Server
