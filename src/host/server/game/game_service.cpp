#include "host/server/game/game_service.h"

#include <array>
#include <optional>

#include "backend/serialization/serializer.h"
#include "game_model/handlers/meta.h"
#include "gateway/errors.h"
#include "host/server/game/host_handlers.h"
#include "host/server/game/matchmaking.h"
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
};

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
                         int maxNewPlayers)
    : _catalog(std::move(catalog)), _store(dataFolder, maxNewPlayers) {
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
        std::erase_if(_online, [](const auto& entry) { return entry.second.expired(); });
        _sweepAt = std::max(MinSweep, 2 * _online.size());
    }
    auto player = _online[id].lock();
    if (!player) {
        _online[id] = player = std::make_shared<PlayerState>(id);
    }
    return attributes.PushToken ? LogInKeepingTokenIfLoadable(player, parameters, attributes)
                                : LogInAs(player, parameters, attributes);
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
                    login = LogInAs(player, parameters, withoutToken);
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
        return LogInAs(player, parameters, withoutToken);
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
    return online != _online.end() && !online->second.expired();
}

PlayerSnapshotVersioned GameService::GetPlayer(PlayerState& player) const {
    auto info = _engine.GetMatchmakingInfo(player);
    return {std::make_shared<const PlayerSnapshot>(std::move(info.Player)), info.PlayerVersion};
}

void GameService::Atomically(const std::function<void()>& work, const PlayerHandle& player) {
    try {
        _store.Transact(work);
    } catch (...) {
        if (player) {
            player->DetachPlayer();
        }
        throw;
    }
}

void GameService::RequireLoadable(PlayerState& player, const Transaction& change) const {
    RequireLoadable(Weigh(player, change));
}

std::size_t GameService::Weigh(PlayerState& player, const Transaction& change) const {
    // Each change that a client asks for is weighed, so the player is read where the engine keeps it when it can be,
    // and its weights are kept beside it, which lets them go with it when it is read again.
    const auto* cached = player.Player();
    if (!cached || !player.Version()) {
        return Serializer::PlayerSize(*GetPlayer(player).Snapshot);
    }
    auto& kept = player.DomainModels[KeyOf<Weights>()];
    if (!kept) {
        kept = std::make_shared<Weights>();
    }
    auto& weights = *static_cast<Weights*>(kept.get());
    // Every change of a player is an event addressed to the part that it changes.
    std::array<bool, PlayerParts> isTouched{};
    bool isKnown = weights.Version == Some(change.VersionBeforeExecution);
    for (const auto& event : change.Events) {
        const auto part = PartOf(event.Path);
        isKnown = isKnown && part.has_value();
        if (part) {
            isTouched[static_cast<std::size_t>(*part)] = true;
        }
    }
    if (!isKnown) {
        isTouched.fill(true);
    }
    const PlayerSnapshot touched{
        .Experiments = isTouched[0] ? cached->Experiments.CreateSnapshot() : ExperimentsSnapshot(),
        .Profile = isTouched[1] ? cached->Profile.CreateSnapshot() : ProfileSnapshot(),
        .Inventory = isTouched[2] ? cached->Inventory.CreateSnapshot() : InventorySnapshot(),
        .Wallet = isTouched[3] ? cached->Wallet.CreateSnapshot() : WalletSnapshot(),
        .Schedule = isTouched[4] ? cached->Schedule.CreateSnapshot() : ScheduleSnapshot(),
        .PushTokenStorage = isTouched[5] ? cached->PushTokenStorage.CreateSnapshot() : PushTokenStorageSnapshot(),
        .Migrations = isTouched[6] ? cached->Migrations.CreateSnapshot() : ProfileMigrationsSnapshot(),
        .ProtectedPersonalDataInfo = isTouched[7] ? cached->ProtectedPersonalDataInfo : None,
    };
    std::size_t size = 0;
    for (int part = 0; part < PlayerParts; ++part) {
        if (isTouched[part]) {
            weights.Parts[part] = Serializer::PlayerPartSize(touched, static_cast<PlayerPart>(part));
        }
        size += weights.Parts[part];
    }
    weights.Version = player.Version();
    return size;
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

Transaction GameService::Execute(PlayerState& player, const TransactionId& id, const ICommand& command) const {
    return _engine.Handle(player, Source, RequestId(id.Value()), id, command);
}

FoundGame GameService::FindGame(PlayerState& player, GameMode mode) {
    const auto snapshot = GetPlayer(player).Snapshot;
    std::vector teams{Team{TeamId("player"), {GameMemberPlayer(player.PlayerId(), *snapshot, {})}},
                      Matchmaking::CreateEnemyTeam(_catalog, *snapshot, mode, SystemRandom::Instance())};
    return {_store.OpenGame(player.PlayerId(), mode), std::move(teams)};
}

PlayerGameResult GameService::FinishGame(PlayerState& player, const GameId& id,
                                         std::shared_ptr<const IGameStatistics> statistics) const {
    const IFinishedGame game{id, {{player.PlayerId(), *GetPlayer(player).Snapshot}}, std::move(statistics)};
    return _engine.HandleFinishedGameResults(player, Source, RequestId(id.Value()), game);
}

}  // namespace Korvath::Server
