#include "host/server/game/game_service.h"

#include "backend/serialization/serializer.h"
#include "game_model/handlers/meta.h"
#include "gateway/errors.h"
#include "host/server/game/host_handlers.h"
#include "host/server/game/matchmaking.h"
#include "platform/type_name.h"

namespace Korvath::Server {

using namespace Backend;
using namespace GameModel;

namespace {

/// What the player was last found to weigh, serialized, kept beside the cached player so that it goes with it.
struct Weight {
    Option<PlayerDataVersion> Version;
    std::size_t Bytes = 0;
};

Weight& WeightOf(PlayerState& player) {
    auto& kept = player.DomainModels[KeyOf<Weight>()];
    if (!kept) {
        kept = std::make_shared<Weight>();
    }
    return *static_cast<Weight*>(kept.get());
}

// Nothing that arrives here may pass for the administration panel.
constexpr auto Source = OperationSource::ClientApi;
constexpr const char* NoShopMessage = "The local server has no shop.";

void RequireLoadable(std::size_t playerSize) {
    if (playerSize > GameService::MaxKeptSize) {
        throw Gateway::ServerException(Gateway::ErrorCodes::InvalidRequest,
                                       "The player would grow too large to load; nothing was changed.");
    }
}

}  // namespace

bool GameService::NoShop::TrySavePurchase(IUnitOfWork&, const IPurchase&, const TransactionId&) {
    throw NotSupportedException(NoShopMessage);
}

TransactionId GameService::NoShop::LoadPurchaseTransaction(IUnitOfWork&, const PurchaseId&) {
    throw NotSupportedException(NoShopMessage);
}

GameService::GameService(KvtCatalogPtr catalog, const std::filesystem::path& dataFolder, bool isDeveloper,
                         int maxNewPlayers, std::size_t maxPlayersInMemory)
    : _catalog(std::move(catalog)), _store(dataFolder, maxNewPlayers), _maxPlayersInMemory(maxPlayersInMemory) {
    Meta::Setup(_engine).AddHandlers(Meta::RegisterPlayerHandlers);
    AddHostHandlers(_engine, _store);
    if (isDeveloper) {
        _engine.AddHandlers(Meta::RegisterDeveloperHandlers);
    }
}

std::size_t GameService::PlayersInMemory() const {
    return static_cast<std::size_t>(std::ranges::count_if(_served, [](const auto& served) {
        const auto state = served.second.lock();
        return state && state->Player();
    }));
}

Login GameService::LogIn(const PlayerId& id, const ReadonlyBundle& parameters, const ProfileAttributes& attributes) {
    // Those who have left are dropped once the players online have doubled since, so that a login does not read
    // every player connected.
    if (_online.size() >= _sweepAt) {
        std::erase_if(_online, [](const auto& entry) { return entry.second.expired(); });
        _sweepAt = std::max(MinSweep, 2 * _online.size());
    }
    const auto player = Connect(id);
    // Each new device token stays with the player, so enough of them would make it too large to load: one past that
    // is not kept, nor a locale past what a login carries, and the login is.
    if (attributes.PushToken) {
        if (auto login = LogInWithin(player, parameters, attributes, MaxKeptSize)) {
            return std::move(*login);
        }
    }
    if (attributes.Locale) {
        if (auto login = LogInWithin(player, parameters, {.Locale = attributes.Locale}, MaxPlayerSize)) {
            return std::move(*login);
        }
    }
    return LogInAs(player, parameters, {});
}

std::optional<Login> GameService::LogInWithin(const PlayerHandle& player, const ReadonlyBundle& parameters,
                                              const ProfileAttributes& attributes, std::size_t bound) {
    struct TooLarge {};
    try {
        std::optional<Login> login;
        Atomically(
            [&] {
                login = LogInAs(player, parameters, attributes);
                if (login->PlayerBytes.size() > bound) {
                    throw TooLarge();
                }
            },
            player);
        return login;
    } catch (const TooLarge&) {
        return std::nullopt;
    }
}

PlayerHandle GameService::Connect(const PlayerId& id) {
    auto& online = _online[id];
    if (auto player = online.lock()) {
        return player;
    }
    auto player = std::make_shared<PlayerState>(id);
    online = player;
    return player;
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
    WeightOf(*player) = {player->Version(), login.PlayerBytes.size()};
    return login;
}

std::string GameService::IssueInstallToken(const PlayerId& id) {
    return _store.IssueInstallToken(id, [&](const PlayerId& player) { return IsInPlay(player); });
}

void GameService::KeepInstallToken(const PlayerId& id, std::string_view token) {
    _store.KeepInstallToken(id, token, [&](const PlayerId& player) { return IsInPlay(player); });
}

bool GameService::IsInPlay(const PlayerId& id) const {
    const auto online = _online.find(id);
    return online != _online.end() && !online->second.expired();
}

PlayerSnapshotVersioned GameService::GetPlayer(PlayerState& player) const {
    auto info = _engine.GetMatchmakingInfo(player);
    return {std::make_shared<const PlayerSnapshot>(std::move(info.Player)), info.PlayerVersion};
}

WrittenPlayer GameService::WritePlayer(PlayerState& player) const {
    const auto [snapshot, version] = GetPlayer(player);
    auto bytes = std::make_shared<std::string>();
    Serializer::PlayerToBytes(*snapshot, *bytes);
    return {std::move(bytes), version};
}

void GameService::Atomically(const std::function<void()>& work, const PlayerHandle& player) {
    const auto* before = player.get();
    const auto mark = player ? player->Mark() : 0;
    try {
        _store.Transact(work);
    } catch (...) {
        // What the work changed of the cached player, its version included, was rolled back with the store's, so the
        // player is read again. Work that changed nothing of it, as a command that its handler refused, leaves it as
        // the store holds it.
        if (player && (player.get() != before || player->Mark() != mark)) {
            player->DetachPlayer();
        }
        Served(player);
        throw;
    }
    Served(player);
}

void GameService::Served(const PlayerHandle& player) noexcept {
    if (!player) {
        return;
    }
    std::erase_if(_served, [&](const auto& served) { return served.first == player.get() || served.second.expired(); });
    _served.emplace_back(player.get(), player);
    while (_served.size() > _maxPlayersInMemory) {
        // Its connections keep the state, whose player the next request reads from the store as it is stored.
        if (const auto oldest = _served.front().second.lock()) {
            oldest->DetachPlayer();
        }
        _served.pop_front();
    }
}

void GameService::RequireLoadable(PlayerState& player, const Transaction& change) {
    auto& weight = WeightOf(player);
    // A change that stored nothing new, as a repeat, grows nothing.
    if (weight.Version && weight.Version == player.Version()) {
        return;
    }
    const auto* cached = player.Player();
    const auto after = Serializer::PlayerSize(cached ? cached->CreateSnapshot() : *GetPlayer(player).Snapshot);
    // Only the change that led from the version weighed to the cached one tells what the player weighed before it.
    const bool isBeforeKnown =
        weight.Version == Some(change.VersionBeforeExecution) && player.Version() == Some(change.VersionAfterExecution);
    const auto before = weight.Bytes;
    weight = {player.Version(), after};
    // A player that an earlier server let grow past the kept size may still do all that does not make it larger.
    if (!isBeforeKnown || after > before) {
        Server::RequireLoadable(after);
    }
}

bool GameService::Accepts(std::string_view commandType) const {
    return std::ranges::count(_engine.RegisteredCommands(), commandType) > 0;
}

Transaction GameService::Execute(PlayerState& player, const TransactionId& id, const ICommand& command) {
    // A player that the change would read is read and weighed first, so that the check after the change knows what
    // the player weighed before it.
    if (!player.Player()) {
        const auto [snapshot, version] = GetPlayer(player);
        WeightOf(player) = {version, Serializer::PlayerSize(*snapshot)};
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
    return {_store.OpenGame(player.PlayerId(), mode), std::move(teams)};
}

PlayerGameResult GameService::FinishGame(PlayerState& player, const GameId& id,
                                         std::shared_ptr<const IGameStatistics> statistics) {
    // The server holds no record of a game that it did not open for the player, so such a game recorded nothing of
    // it; a repeat of a result already kept is answered with what was kept, whatever this holds. An open game has no
    // result kept yet, so its result records the player as it is now.
    auto info = _engine.GetMatchmakingInfo(player);
    if (auto& weight = WeightOf(player); weight.Version != Some(info.PlayerVersion)) {
        weight = {info.PlayerVersion, Serializer::PlayerSize(info.Player)};
    }
    const bool isOpen = _store.IsGameOpen(player.PlayerId(), id);
    IFinishedGame game{id, {}, std::move(statistics)};
    game.Participants.Add(player.PlayerId(), isOpen ? std::move(info.Player) : PlayerSnapshot{});
    return _engine.HandleFinishedGameResults(player, Source, RequestId(id.Value()), game);
}

}  // namespace Korvath::Server
