#include "host/server/game/game_service.h"

#include <array>
#include <optional>

#include "backend/serialization/serializer.h"
#include "game_model/handlers/meta.h"
#include "gateway/errors.h"
#include "host/server/game/host_handlers.h"
#include "host/server/game/matchmaking.h"
#include "platform/disposable.h"
#include "platform/immortal.h"
#include "platform/type_name.h"

namespace Korvath::Server {

using namespace Backend;
using namespace GameModel;

namespace {

using Serializer::PlayerPart;
using Serializer::PlayerParts;

/// What a player weighs, part by part, at a version of it.
struct Weights {
    Option<PlayerDataVersion> Version;
    std::array<std::size_t, PlayerParts> Parts{};
    std::size_t Whole = 0;
};

/// Kept beside the cached player, so that they go with it when it is read again.
Weights& WeightsOf(PlayerState& player) {
    auto& kept = player.DomainModels[KeyOf<Weights>()];
    if (!kept) {
        kept = std::make_shared<Weights>();
    }
    return *static_cast<Weights*>(kept.get());
}

/// The player as it was last written, part by part. Kept beside the cached player as the weights are, so that a
/// player read again is written anew.
struct Written {
    Option<PlayerDataVersion> Version;
    std::shared_ptr<const std::string> Bytes;
    /// Where each part lies in `Bytes`, by `PlayerPart`.
    std::array<std::pair<std::size_t, std::size_t>, PlayerParts> Places{};
    /// The parts that changes have touched since they were written.
    std::array<bool, PlayerParts> IsStale{};
};

Written& WrittenOf(PlayerState& player) {
    auto& kept = player.DomainModels[KeyOf<Written>()];
    if (!kept) {
        kept = std::make_shared<Written>();
    }
    return *static_cast<Written*>(kept.get());
}

/// A copy of the weights or of how the player was written, which the change after it may alter in place.
std::shared_ptr<void> CopyOf(TypeKey type, const std::shared_ptr<void>& model) {
    if (type == KeyOf<Weights>()) {
        return std::make_shared<Weights>(*static_cast<const Weights*>(model.get()));
    }
    return std::make_shared<Written>(*static_cast<const Written*>(model.get()));
}

/// The parts of the cached player that are touched, the others left empty.
PlayerSnapshot PartsOf(const Player& cached, const std::array<bool, PlayerParts>& isTouched) {
    return {
        .Experiments = isTouched[0] ? cached.Experiments.CreateSnapshot() : ExperimentsSnapshot(),
        .Profile = isTouched[1] ? cached.Profile.CreateSnapshot() : ProfileSnapshot(),
        .Inventory = isTouched[2] ? cached.Inventory.CreateSnapshot() : InventorySnapshot(),
        .Wallet = isTouched[3] ? cached.Wallet.CreateSnapshot() : WalletSnapshot(),
        .Schedule = isTouched[4] ? cached.Schedule.CreateSnapshot() : ScheduleSnapshot(),
        .PushTokenStorage = isTouched[5] ? cached.PushTokenStorage.CreateSnapshot() : PushTokenStorageSnapshot(),
        .Migrations = isTouched[6] ? cached.Migrations.CreateSnapshot() : ProfileMigrationsSnapshot(),
        .ProtectedPersonalDataInfo = isTouched[7] ? cached.ProtectedPersonalDataInfo : None,
    };
}

/// Weighs again the parts of `player` that are touched, and keeps its weights at `version`.
void Reweigh(Weights& weights, const PlayerSnapshot& player, const std::array<bool, PlayerParts>& isTouched,
             PlayerDataVersion version) {
    weights.Whole = 0;
    for (int part = 0; part < PlayerParts; ++part) {
        // The inventory, which most changes touch and most players are mostly made of, is counted without writing it.
        if (isTouched[part]) {
            weights.Parts[part] = static_cast<PlayerPart>(part) == PlayerPart::Inventory
                                      ? Serializer::InventorySize(player.Inventory)
                                      : Serializer::PlayerPartSize(player, static_cast<PlayerPart>(part));
        }
        weights.Whole += weights.Parts[part];
    }
    weights.Version = version;
}

constexpr std::array<bool, PlayerParts> EveryPart = [] {
    std::array<bool, PlayerParts> every{};
    every.fill(true);
    return every;
}();

/// The part that the events under `path` change, if it is one of those that a player is written in.
std::optional<PlayerPart> PartOf(const EventPath& path) {
    static const Immortal<std::array<std::pair<EventPath, PlayerPart>, 7>> roots(std::array{
        std::pair{EventPath(Experiments::ExperimentsPath), PlayerPart::Experiments},
        std::pair{EventPath(Profile::ProfilePath), PlayerPart::Profile},
        std::pair{EventPath(Inventory::InventoryPath), PlayerPart::Inventory},
        std::pair{EventPath(Wallet::WalletPath), PlayerPart::Wallet},
        std::pair{EventPath(Schedule::SchedulePath), PlayerPart::Schedule},
        std::pair{EventPath(PushTokenStorage::StoragePath), PlayerPart::PushTokens},
        std::pair{EventPath(ProfileMigrations::MigrationsPath), PlayerPart::Migrations},
    });
    for (const auto& [root, part] : *roots) {
        if (path.StartsWith(root)) {
            return part;
        }
    }
    return std::nullopt;
}

/// Follows `change`, which led to the cached version `version`: the parts that it touched are to be written again, and
/// where the player was not written at the version before it, all are.
void Outdate(Written& written, const Transaction& change, const Option<PlayerDataVersion>& version) {
    if (written.Version == version) {
        return;
    }
    auto isStale = written.IsStale;
    bool isKnown = written.Bytes && written.Version == Some(change.VersionBeforeExecution) &&
                   version == Some(change.VersionAfterExecution);
    for (const auto& event : change.Events) {
        const auto part = PartOf(event.Path);
        isKnown = isKnown && part.has_value();
        if (part) {
            isStale[static_cast<std::size_t>(*part)] = true;
        }
    }
    written = isKnown ? Written{version, written.Bytes, written.Places, isStale} : Written{};
}

/// What a player written in `bytes` is taken to hold in memory: its model, and the bytes that it was last written in.
/// An item's model takes far more than its few bytes written (its paths, attributes and their tables), so a player
/// made of many small items is counted by them.
std::size_t InMemory(const PlayerState& player, std::size_t bytes) {
    const auto* cached = player.Player();
    return 3 * bytes + GameService::HeldPlayerOverhead +
           (cached ? cached->Inventory.ItemCount() * GameService::HeldBytesPerItem : 0);
}

/// What the player holds in memory as it is taken to hold, by the bytes that it was last weighed or written in; nothing
/// where no player is cached.
std::size_t InMemory(const PlayerState& player) {
    if (!player.Player()) {
        return 0;
    }
    std::size_t bytes = 0;
    if (const auto weights = player.DomainModels.find(KeyOf<Weights>()); weights != player.DomainModels.end()) {
        bytes = static_cast<const Weights*>(weights->second.get())->Whole;
    }
    if (const auto written = player.DomainModels.find(KeyOf<Written>()); written != player.DomainModels.end()) {
        if (const auto& last = static_cast<const Written*>(written->second.get())->Bytes) {
            bytes = std::max(bytes, last->size());
        }
    }
    return InMemory(player, bytes);
}

// Nothing that arrives here may pass for the administration panel.
constexpr auto Source = OperationSource::ClientApi;
constexpr const char* NoShopMessage = "The local server has no shop.";

}  // namespace

bool GameService::NoShop::TrySavePurchase(IUnitOfWork&, const IPurchase&, const TransactionId&) {
    throw NotSupportedException(NoShopMessage);
}

TransactionId GameService::NoShop::LoadPurchaseTransaction(IUnitOfWork&, const PurchaseId&) {
    throw NotSupportedException(NoShopMessage);
}

GameService::GameService(KvtCatalogPtr catalog, const std::filesystem::path& dataFolder, bool isDeveloper,
                         int maxNewPlayers, std::size_t maxPlayerBytes)
    : _catalog(std::move(catalog)), _store(dataFolder, maxNewPlayers), _maxPlayerBytes(maxPlayerBytes) {
    // A player forgotten, or whose save was undone, is read again at its next login: its state may hold what the
    // store no longer does. One connected still is let go of by its connection's failure.
    _store.WhenLost([this](const PlayerId& id) { LetGo(id); });
    Meta::Setup(_engine).AddHandlers(Meta::RegisterPlayerHandlers);
    AddHostHandlers(_engine, _store);
    if (isDeveloper) {
        _engine.AddHandlers(Meta::RegisterDeveloperHandlers);
    }
}

Login GameService::LogIn(const PlayerId& id, const ReadonlyBundle& parameters, const ProfileAttributes& attributes) {
    // Those who have left are dropped once the players online have doubled since, so that a login does not read
    // every player connected.
    if (_online.size() >= _sweepAt) {
        std::erase_if(_online, [](const auto& entry) { return entry.second.Connection.expired(); });
        _sweepAt = std::max(MinSweep, 2 * _online.size());
    }
    const auto player = Connect(id);
    auto login = attributes.PushToken ? LogInKeepingTokenIfLoadable(player, parameters, attributes)
                                      : LogInWithinBound(player, parameters, attributes);
    Hold(player, login.PlayerBytes.size());
    return login;
}

PlayerHandle GameService::Connect(const PlayerId& id) {
    auto& online = _online[id];
    if (auto player = online.Connection.lock()) {
        return player;
    }
    std::shared_ptr<PlayerState> state;
    if (const auto held = _held.find(id); held != _held.end()) {
        state = held->second.State;
        // Only the store's own version of the player is used: any other is read again.
        if (state->Version() && *state->Version() != _store.StoredVersion(id)) {
            state->DetachPlayer();
        }
    } else {
        // The oldest held goes before this one is read rather than after, so that the memory it frees is what reading
        // this one takes.
        if (_held.size() >= MaxHeldPlayers) {
            LetGo(_heldOrder.front());
        }
        state = std::make_shared<PlayerState>(id);
    }
    // The connections share one handle, which holds the state: it expires with the last of them, while the state may
    // stay held.
    PlayerHandle player(std::make_shared<std::shared_ptr<PlayerState>>(state), state.get());
    online = {player, state};
    return player;
}

void GameService::Hold(const PlayerHandle& player, std::size_t bytes) {
    const auto& id = player->PlayerId();
    auto [entry, isNew] = _held.try_emplace(id);
    auto& held = entry->second;
    held.State = _online.at(id).State.lock();
    if (isNew) {
        held.Place = _heldOrder.insert(_heldOrder.end(), id);
    } else {
        _heldOrder.splice(_heldOrder.end(), _heldOrder, held.Place);
        _heldBytes -= held.Bytes;
    }
    held.Bytes = InMemory(*held.State, bytes);
    _heldBytes += held.Bytes;
    while (_held.size() > MaxHeldPlayers || _heldBytes > MaxHeldBytes) {
        LetGo(_heldOrder.front());
    }
}

void GameService::WeighHeld(const PlayerState& player, std::size_t bytes) {
    if (const auto held = _held.find(player.PlayerId()); held != _held.end()) {
        const auto now = InMemory(player, bytes);
        _heldBytes = _heldBytes - held->second.Bytes + now;
        held->second.Bytes = now;
    }
}

void GameService::LetGo(const PlayerId& id) {
    const auto held = _held.find(id);
    if (held == _held.end()) {
        return;
    }
    _heldBytes -= held->second.Bytes;
    _heldOrder.erase(held->second.Place);
    // A state that no connection holds goes with it.
    _held.erase(held);
}

Login GameService::LogInWithinBound(const PlayerHandle& player, const ReadonlyBundle& parameters,
                                    const ProfileAttributes& attributes) {
    // Below the kept size a locale always fits. A player that an earlier server let grow past it may not have the
    // room, and then logs in without the new locale, as it would without a new device token.
    if (const auto& version = player->Version();
        !attributes.Locale ||
        (version && WeightsOf(*player).Version == version && WeightsOf(*player).Whole <= MaxKeptSize)) {
        return LogInAs(player, parameters, attributes);
    }
    struct TooLarge {};
    try {
        std::optional<Login> login;
        Atomically(
            [&] {
                login = LogInAs(player, parameters, attributes);
                if (login->PlayerBytes.size() > MaxPlayerSize) {
                    throw TooLarge();
                }
            },
            player);
        return std::move(*login);
    } catch (const TooLarge&) {
        return LogInAs(player, parameters, {});
    }
}

Login GameService::LogInAs(const PlayerHandle& player, const ReadonlyBundle& parameters,
                           const ProfileAttributes& attributes) {
    // The login's request goes by its transaction's id, as a command's does: one secret number is enough.
    const auto transaction = TransactionId::Generate();
    Login login{player,
                _engine.GetOrCreatePlayer(*player, Source, RequestId(transaction.Value()), transaction, parameters,
                                          attributes, /*trackSession=*/true, /*isAuthServiceRequest=*/true),
                {}};
    Serializer::PlayerToBytes(login.Result.Player, login.PlayerBytes);
    // The change after the login knows from this what the player weighed before it, part by part, and what carries
    // the player whole next writes only what changed since.
    if (const auto& version = player->Version()) {
        auto& weights = WeightsOf(*player);
        weights.Version = version;
        weights.Parts = Serializer::PlayerPartSizes(AsBytes(login.PlayerBytes));
        weights.Whole = login.PlayerBytes.size();
        auto& written = WrittenOf(*player);
        written = {version, std::make_shared<const std::string>(login.PlayerBytes), {}, {}};
        for (std::size_t at = 0; const auto part : Serializer::PlayerPartsWritten) {
            const auto size = weights.Parts[static_cast<std::size_t>(part)];
            written.Places[static_cast<std::size_t>(part)] = {at, size};
            at += size;
        }
    }
    return login;
}

Login GameService::LogInKeepingTokenIfLoadable(const PlayerHandle& player, const ReadonlyBundle& parameters,
                                               const ProfileAttributes& attributes) {
    // Each new device token stays with the player, so enough of them would make it too large to load. One past that
    // is not kept; the login is. A player too large for its last new token most likely still is, and the login
    // without the token tells by its own answer whether this one would fit; a token that the player holds already
    // changes nothing either way. Otherwise the player is weighed as the login with the token answers it.
    const ProfileAttributes withoutToken{.Locale = attributes.Locale};
    const auto& id = player->PlayerId();
    if (_full.contains(id)) {
        struct TokenFits {};
        try {
            std::optional<Login> login;
            Atomically(
                [&] {
                    login = LogInWithinBound(player, parameters, withoutToken);
                    if (Serializer::PlayerSizeWithPushToken(AsBytes(login->PlayerBytes), *attributes.PushToken) <=
                        MaxKeptSize) {
                        throw TokenFits();
                    }
                },
                player);
            return std::move(*login);
        } catch (const TokenFits&) {
            _full.erase(id);
        }
    }
    try {
        std::optional<Login> login;
        Atomically(
            [&] {
                login = LogInAs(player, parameters, attributes);
                RequireLoadable(login->PlayerBytes.size());
            },
            player);
        return std::move(*login);
    } catch (const Gateway::ServerException&) {
        _full.insert(id);
        return LogInWithinBound(player, parameters, withoutToken);
    }
}

std::string GameService::IssueInstallToken(const PlayerId& id) {
    return _store.IssueInstallToken(id, [&](const PlayerId& player) { return IsInPlay(player); });
}

void GameService::KeepInstallToken(const PlayerId& id, std::string_view token) {
    _store.KeepInstallToken(id, token, [&](const PlayerId& player) { return IsInPlay(player); });
}

bool GameService::IsInPlay(const PlayerId& id) const {
    const auto online = _online.find(id);
    return online != _online.end() && !online->second.Connection.expired();
}

PlayerSnapshotVersioned GameService::GetPlayer(PlayerState& player) const {
    auto info = _engine.GetMatchmakingInfo(player);
    return {std::make_shared<const PlayerSnapshot>(std::move(info.Player)), info.PlayerVersion};
}

WrittenPlayer GameService::WritePlayer(PlayerState& player) const {
    if (!player.Player() || !player.Version()) {
        // Read as the change after it would read it, which then finds it cached.
        const auto [snapshot, version] = GetPlayer(player);
        auto bytes = std::make_shared<std::string>();
        Serializer::PlayerToBytes(*snapshot, *bytes);
        return {std::move(bytes), version};
    }
    auto& written = WrittenOf(player);
    if (written.Version != player.Version() || !written.Bytes) {
        written = {player.Version(), nullptr, {}, {}};
        written.IsStale.fill(true);
    }
    if (std::ranges::any_of(written.IsStale, std::identity())) {
        const auto parts = PartsOf(*player.Player(), written.IsStale);
        auto bytes = std::make_shared<std::string>();
        bytes->reserve(written.Bytes ? written.Bytes->size() : 0);
        // The places change together with the bytes, so that a write that fails midway leaves both as they were.
        auto places = written.Places;
        for (const auto part : Serializer::PlayerPartsWritten) {
            auto& place = places[static_cast<std::size_t>(part)];
            const auto at = bytes->size();
            if (written.IsStale[static_cast<std::size_t>(part)]) {
                Serializer::AppendPlayerPart(parts, part, *bytes);
            } else {
                bytes->append(*written.Bytes, place.first, place.second);
            }
            place = {at, bytes->size() - at};
        }
        written.Bytes = std::move(bytes);
        written.Places = places;
        written.IsStale = {};
    }
    return {written.Bytes, *player.Version()};
}

void GameService::Atomically(const std::function<void()>& work, const PlayerHandle& player) {
    const auto* before = player.get();
    const auto mark = player ? player->Mark() : 0;
    const ScopeExit forgetUndo([&] {
        if (player && _undoing == player.get()) {
            player->DropUndo();
        }
        _undoing = nullptr;
        _undoingModels.clear();
    });
    try {
        _store.Transact(work);
    } catch (...) {
        // What the work changed of the cached player, its version included, is rolled back with the store's: taken back
        // where the change kept what it touched, else by reading the player again. Work that changed nothing of it, as
        // a command that its handler refused, leaves it as the store holds it.
        if (player && (player.get() != before || (player->Mark() != mark && !TakeBack(*player, mark)))) {
            player->DetachPlayer();
        }
        Served(player);
        throw;
    }
    Served(player);
}

bool GameService::TakeBack(PlayerState& player, std::uint64_t markBefore) {
    // Only a change kept from where the work began, as the store holds the player, may be taken back to it.
    if (_undoing != &player || _undoingFrom != markBefore || !player.Undo()) {
        return false;
    }
    // The models bound to the player may hold what the change made of it; its weights and how it was written are
    // those from before the change.
    player.DomainModels.clear();
    for (auto& [type, model] : _undoingModels) {
        player.DomainModels.emplace(type, std::move(model));
    }
    _undoingModels.clear();
    WeighHeld(player, WeightsOf(player).Whole);
    return true;
}

void GameService::Served(const PlayerHandle& player) noexcept {
    if (!player) {
        return;
    }
    const auto& id = player->PlayerId();
    const auto online = _online.find(id);
    if (online == _online.end()) {
        return;
    }
    auto [entry, isNew] = _resident.try_emplace(id);
    auto& resident = entry->second;
    if (isNew) {
        resident.Place = _residentOrder.insert(_residentOrder.end(), id);
    } else {
        _residentOrder.splice(_residentOrder.end(), _residentOrder, resident.Place);
    }
    resident.State = online->second.State;
    _playerBytes -= resident.Bytes;
    resident.Bytes = InMemory(*player);
    _playerBytes += resident.Bytes;
    if (_playerBytes <= _maxPlayerBytes) {
        return;
    }
    // A player that nothing holds any more has freed what it held: those go before any other lets go of anything.
    for (auto gone = _resident.begin(); gone != _resident.end();) {
        if (gone->second.State.expired()) {
            _playerBytes -= gone->second.Bytes;
            _residentOrder.erase(gone->second.Place);
            gone = _resident.erase(gone);
        } else {
            ++gone;
        }
    }
    // The one served now stays: its answer may still be made of what it holds.
    while (_playerBytes > _maxPlayerBytes && _residentOrder.front() != id) {
        const auto oldest = _resident.find(_residentOrder.front());
        if (const auto state = oldest->second.State.lock()) {
            // Its connections keep the state, whose player the next request reads from the store as it is stored.
            LetGo(oldest->first);
            state->DetachPlayer();
        }
        _playerBytes -= oldest->second.Bytes;
        _residentOrder.erase(oldest->second.Place);
        _resident.erase(oldest);
    }
}

void GameService::RequireLoadable(PlayerState& player, const Transaction& change) {
    // A player that an earlier server let grow past the kept size may still do all that does not make it larger.
    const auto sizes = Weigh(player, change);
    WeighHeld(player, sizes.After);
    if (!sizes.Before || sizes.After > *sizes.Before) {
        RequireLoadable(sizes.After);
    }
}

GameService::PlayerSizes GameService::Weigh(PlayerState& player, const Transaction& change) const {
    // Each change that a client asks for is weighed, so the player is read where the engine keeps it when it can be.
    const auto* cached = player.Player();
    if (!cached || !player.Version()) {
        return {std::nullopt, Serializer::PlayerSize(*GetPlayer(player).Snapshot)};
    }
    Outdate(WrittenOf(player), change, player.Version());
    auto& weights = WeightsOf(player);
    if (weights.Version == player.Version()) {
        return {weights.Whole, weights.Whole};
    }
    // Only the change that led from the version weighed to the cached one tells what changed since: a repeat of an
    // older one, after a change that went unchecked, does not.
    std::optional<std::size_t> before;
    if (weights.Version == Some(change.VersionBeforeExecution) &&
        player.Version() == Some(change.VersionAfterExecution)) {
        before = weights.Whole;
    }
    // Every change of a player is an event addressed to the part that it changes.
    std::array<bool, PlayerParts> isTouched{};
    bool isKnown = before.has_value();
    for (const auto& event : change.Events) {
        const auto part = PartOf(event.Path);
        isKnown = isKnown && part.has_value();
        if (part) {
            isTouched[static_cast<std::size_t>(*part)] = true;
        }
    }
    if (!isKnown) {
        isTouched = EveryPart;
    }
    Reweigh(weights, PartsOf(*cached, isTouched), isTouched, *player.Version());
    return {before, weights.Whole};
}

void GameService::ReadWeighed(PlayerState& player) const {
    // Read as the change would read it, which then finds it cached.
    const auto snapshot = GetPlayer(player).Snapshot;
    Reweigh(WeightsOf(player), *snapshot, EveryPart, *player.Version());
}

void GameService::RequireLoadable(std::size_t playerSize) {
    if (playerSize > MaxKeptSize) {
        throw Gateway::ServerException(Gateway::ErrorCodes::InvalidRequest,
                                       "The player would grow too large to load; nothing was changed.");
    }
}

bool GameService::Accepts(std::string_view commandType) const {
    return std::ranges::count(_engine.RegisteredCommands(), commandType) > 0;
}

Transaction GameService::Execute(PlayerState& player, const TransactionId& id, const ICommand& command) {
    // A cached player was weighed at its version by the login or the checked change that left it there, so only one
    // that the change would read is weighed before it.
    if (!player.Player() || !player.Version()) {
        ReadWeighed(player);
    }
    // Near the kept size a change may be refused after it ran, which would otherwise read the whole player again.
    if (const auto& weights = WeightsOf(player);
        weights.Version == player.Version() && weights.Whole + UndoMargin > MaxKeptSize) {
        _undoingModels.clear();
        for (const auto type : {KeyOf<Weights>(), KeyOf<Written>()}) {
            if (const auto model = player.DomainModels.find(type); model != player.DomainModels.end()) {
                _undoingModels.emplace_back(type, CopyOf(type, model->second));
            }
        }
        player.KeepUndo();
        _undoing = &player;
        _undoingFrom = player.Mark();
    }
    return _engine.Handle(player, Source, RequestId(id.Value()), id, command);
}

FoundGame GameService::FindGame(PlayerState& player, GameMode mode) {
    // The player's snapshot is moved into its member once the enemy is made after it, not copied: a player may be as
    // large as a login carries.
    auto info = _engine.GetMatchmakingInfo(player);
    std::vector<Team> teams;
    teams.reserve(2);
    auto enemy = Matchmaking::CreateEnemyTeam(_catalog, info.Player, mode, SystemRandom::Instance());
    teams.push_back({TeamId("player"), {}});
    teams.back().Members.push_back(GameMemberPlayer(player.PlayerId(), std::move(info.Player), {}));
    teams.push_back(std::move(enemy));
    auto bytes = WritePlayer(player).Bytes;
    return {_store.OpenGame(player.PlayerId(), mode), std::move(teams), std::move(bytes)};
}

FinishedGame GameService::FinishGame(PlayerState& player, const GameId& id,
                                     std::shared_ptr<const IGameStatistics> statistics) {
    auto info = _engine.GetMatchmakingInfo(player);
    if (auto& weights = WeightsOf(player); weights.Version != player.Version()) {
        Reweigh(weights, info.Player, EveryPart, *player.Version());
    }
    // The server holds no record of a game that it did not open for the player, so such a game recorded nothing of
    // it; a repeat of a result already kept is answered with what was kept, whatever this holds. An open game has no
    // result kept yet, so its result records the player as it is now; only a result saved under those bytes answers
    // with them.
    const bool isOpen = _store.IsGameOpen(player.PlayerId(), id);
    auto recorded = isOpen ? WritePlayer(player).Bytes : nullptr;
    IFinishedGame game{id, {}, std::move(statistics)};
    game.Participants.Add(player.PlayerId(), isOpen ? std::move(info.Player) : PlayerSnapshot{});
    _store.RecordWritten(player.PlayerId(), id, recorded);
    const ScopeExit forget([&] { _store.ForgetWritten(); });
    auto result = _engine.HandleFinishedGameResults(player, Source, RequestId(id.Value()), game);
    return {std::move(result), _store.WasWrittenRecorded() ? std::move(recorded) : nullptr};
}

}  // namespace Korvath::Server
