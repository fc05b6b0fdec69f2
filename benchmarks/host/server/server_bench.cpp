#include <atomic>
#include <thread>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include "backend/common/codec.h"
#include "backend/serialization/messages.h"
#include "backend/serialization/serializer.h"
#include "game_model/battle/formations.h"
#include "game_model/battle/game_results.h"
#include "game_model/catalog/catalog_cache.h"
#include "game_model/commands/commands.h"
#include "game_model/commands/developer_commands.h"
#include "gateway/protocol/conversions.h"
#include "gateway/protocol/envelopes.h"
#include "host/server/catalog/catalog_files.h"
#include "host/server/game/game_service.h"
#include "host/server/local_server.h"
#include "host/server/network/client_session.h"
#include "host/server/support/raw_client.h"
#include "platform/type_name.h"
#include "support/temp_folder.h"

namespace Korvath::Benchmarks {
namespace {

using namespace Backend;
using namespace Server;

struct OnePlayer {
    /// The client makes the transaction id, 32 hexadecimal digits as random as a new GUID's, at little cost; the server
    /// only reads it from the request.
    Transaction Command() {
        ++Progress;
        return Game.Execute(*Player, TransactionId(IdText(Progress)),
                            GameModel::UpdateBattleProgressCommand("game", 1, Progress));
    }

    static std::string IdText(int number) {
        std::string text(32, '0');
        auto bits = Mixed(static_cast<std::uint64_t>(number));
        for (int i = 0; i < 32; ++i) {
            bits = i == 16 ? Mixed(bits) : bits;
            text[i] = "0123456789abcdef"[(bits >> (4 * (i % 16))) & 15];
        }
        return text;
    }

    /// A bijection whose neighbouring inputs give unrelated outputs.
    static std::uint64_t Mixed(std::uint64_t value) {
        value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9;
        value = (value ^ (value >> 27)) * 0x94d049bb133111eb;
        return value ^ (value >> 31);
    }

    Testing::TempFolder Folder;
    GameService Game{CatalogFiles::Load(CatalogFiles::StarterFolder()), Folder.Path(), false};
    PlayerHandle Player = Game.LogIn(PlayerId(TransactionId::Generate().Value())).Player;
    int Progress = 0;
};

void Command(benchmark::State& state) {
    OnePlayer player;
    for (auto _ : state) {
        benchmark::DoNotOptimize(player.Command());
    }
}
BENCHMARK(Command)->Name("server/command")->UseRealTime()->Unit(benchmark::kMicrosecond);

/// A new player's session on a server of the starter catalog, logged in as its client would.
struct LoggedIn {
    LoggedIn() {
        Gateway::Dto::Request login;
        login.mutable_auth();
        (void)Session.Answer(Gateway::EncodeRequest(RequestId("login"), login, false));
    }

    Testing::TempFolder Folder;
    GameService Game{CatalogFiles::Load(CatalogFiles::StarterFolder()), Folder.Path(), false};
    FrameHandler Session = OpenClientSession(Game);
};

/// A command as a client sends it, from its bytes to those of the answer: what `Command` does, and the request's
/// checks, the command's JSON, the check that the player can still be loaded whole, and the answer.
void Request(benchmark::State& state) {
    const LoggedIn player;
    const auto& session = player.Session;
    Gateway::Dto::Request request;
    auto& command = *request.mutable_execute_command();
    command.mutable_command()->mutable_custom()->set_type_full_name(
        std::string(GameModel::UpdateBattleProgressCommand::TypeName));
    int progress = 0;
    const auto send = [&] {
        ++progress;
        command.set_transactionid(OnePlayer::IdText(progress));
        command.mutable_command()->mutable_custom()->set_json(R"({"GameId":"game","GameMode":1,"Progress":)" +
                                                              std::to_string(progress) + "}");
        return session.Answer(Gateway::EncodeRequest(RequestId(OnePlayer::IdText(-progress)), request, false));
    };
    Gateway::Dto::ServerToClient answer;
    Serializer::ParseInto(answer, send());
    if (!answer.response_uncompressed().response().success().has_execute_command()) {
        state.SkipWithError("The command was refused.");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(send());
    }
}
BENCHMARK(Request)->Name("server/request")->UseRealTime()->Unit(benchmark::kMicrosecond);

/// The typed catalog made once for the run, as the server program makes it, while it lives.
class CatalogMadeOnce {
public:
    CatalogMadeOnce() { GameModel::CatalogCache::Enabled = true; }
    ~CatalogMadeOnce() { GameModel::CatalogCache::Enabled = false; }
    CatalogMadeOnce(const CatalogMadeOnce&) = delete;
    CatalogMadeOnce& operator=(const CatalogMadeOnce&) = delete;
};

Gateway::Dto::Request LoginRequest(const std::string& token, const std::string& deviceToken = {}) {
    Gateway::Dto::Request request;
    auto& login = *request.mutable_auth();
    login.mutable_factors()->mutable_install_token()->set_value(token);
    if (!deviceToken.empty()) {
        ProfileAttributes attributes{.PushToken = PushTokenId{PushTokenType::Firebase, deviceToken}};
        login.mutable_profile_attributes()->set_data(
            std::string(AsText(Serializer::ProfileAttributesToBytes(attributes))));
    }
    return request;
}

bool IsAuthenticated(const Bytes& answer) {
    Gateway::Dto::ServerToClient message;
    Serializer::ParseInto(message, answer);
    return message.response_uncompressed().response().success().auth().has_authenticated();
}

/// A player that logged in once and renamed itself, logging in again on a connection of its own with its token, from
/// the request's bytes to the answer's: after its last connection has
/// gone, so that it is read again from the store (0), and beside another that stays (1).
void KnownLogin(benchmark::State& state) {
    const CatalogMadeOnce catalogs;
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const auto token = PlayerStore::NewInstallToken();
    const auto id = PlayerStore::NewPlayerOf(token);
    {
        const auto player = game.LogIn(id).Player;
        game.KeepInstallToken(id, token);
        game.Execute(*player, TransactionId::Generate(), GameModel::ChangeNameCommand("Known"));
    }
    const auto login = Gateway::EncodeRequest(RequestId("login"), LoginRequest(token), false);
    auto other = std::make_optional(OpenClientSession(game));
    if (!IsAuthenticated(other->Answer(login))) {
        state.SkipWithError("The login was refused.");
    }
    if (state.range(0) != 1) {
        other.reset();
    }
    for (auto _ : state) {
        const auto session = OpenClientSession(game);
        benchmark::DoNotOptimize(session.Answer(login));
    }
}
BENCHMARK(KnownLogin)->Name("server/known_login")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

/// A player grown by device tokens, one a login, to the size past which a login no longer keeps a new one, as a client
/// that logs in again and again with a new token makes it: its snapshot is written straight into the store, which is
/// where a load begins.
struct BigPlayer {
    BigPlayer() {
        {
            GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), Folder.Path(), false);
            const auto player = game.LogIn(Id).Player;
            game.KeepInstallToken(Id, Token);
            Snapshot = *game.GetPlayer(*player).Snapshot;
        }
        // Each token weighs the same, so that the player is weighed only twice.
        auto& tokens = Snapshot.PushTokenStorage.Tokens;
        const auto bare = Serializer::PlayerSize(Snapshot);
        tokens.push_back({{PushTokenType::Firebase, DeviceToken(0)}});
        const auto each = Serializer::PlayerSize(Snapshot) - bare;
        while (bare + (tokens.size() + 1) * each <= GameService::MaxKeptSize) {
            tokens.push_back({{PushTokenType::Firebase, DeviceToken(static_cast<int>(tokens.size()))}});
        }
        {
            Database database(Folder / "players.sqlite", "SELECT 1");
            database.Run("UPDATE snapshots SET data = ? WHERE player = ?",
                         {Serializer::PlayerToBytes(Snapshot), Id.Value()});
        }
        Game.emplace(CatalogFiles::Load(CatalogFiles::StarterFolder()), Folder.Path(), false);
        // Another connection of the player stays logged in, as a client that logs in on many keeps one.
        for (auto* session : {&Other, &Session}) {
            session->emplace(OpenClientSession(*Game));
            (void)(*session)->Answer(Gateway::EncodeRequest(RequestId("login"), LoginRequest(Token), false));
        }
    }

    /// As long as a device token may be.
    static std::string DeviceToken(int number) {
        auto text = std::to_string(number);
        return text + std::string(RequestLimits::MaxTextSize - text.size(), 't');
    }

    Testing::TempFolder Folder;
    std::string Token = PlayerStore::NewInstallToken();
    PlayerId Id = PlayerStore::NewPlayerOf(Token);
    PlayerSnapshot Snapshot;
    /// Opened once the player is grown.
    std::optional<GameService> Game;
    std::optional<FrameHandler> Other;
    std::optional<FrameHandler> Session;
};

/// The big player's login with a new device token, which it can no longer keep: the login is answered without it.
void BigPlayerLogin(benchmark::State& state) {
    const CatalogMadeOnce catalogs;
    BigPlayer big;
    int logins = 0;
    const auto login = [&] {
        return Gateway::EncodeRequest(RequestId("login"), LoginRequest(big.Token, BigPlayer::DeviceToken(-++logins)),
                                      false);
    };
    if (!IsAuthenticated(big.Session->Answer(login()))) {
        state.SkipWithError("The login was refused.");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(big.Session->Answer(login()));
    }
}
BENCHMARK(BigPlayerLogin)->Name("server/big_player_login")->UseRealTime()->Unit(benchmark::kMicrosecond);

/// The big player renaming itself, from the request's bytes to the answer's, each change weighed whole after it: after
/// the change before (0) or as the first change after a login (1), the login untimed, or after the player was let go,
/// as a request that failed after it changed the player lets it go, so that it is read again before the change (2).
void BigPlayerRename(benchmark::State& state) {
    const CatalogMadeOnce catalogs;
    BigPlayer big;
    Gateway::Dto::Request request;
    auto& command = *request.mutable_execute_command();
    command.mutable_command()->mutable_custom()->set_type_full_name(
        std::string(GameModel::ChangeNameCommand::TypeName));
    int renames = 0;
    const auto send = [&] {
        ++renames;
        command.set_transactionid(OnePlayer::IdText(renames));
        command.mutable_command()->mutable_custom()->set_json(
            GameModel::ChangeNameCommand("Big" + std::to_string(renames % 2)).ToJson());
        return big.Session->Answer(Gateway::EncodeRequest(RequestId(OnePlayer::IdText(-renames)), request, false));
    };
    Gateway::Dto::ServerToClient answer;
    Serializer::ParseInto(answer, send());
    if (!answer.response_uncompressed().response().success().has_execute_command()) {
        state.SkipWithError("The rename was refused.");
    }
    const auto held = big.Game->LogIn(big.Id).Player;
    for (auto _ : state) {
        if (state.range(0) == 1) {
            state.PauseTiming();
            (void)big.Game->LogIn(big.Id);
            state.ResumeTiming();
        } else if (state.range(0) == 2) {
            state.PauseTiming();
            held->DetachPlayer();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(send());
    }
}
BENCHMARK(BigPlayerRename)
    ->Name("server/big_player_rename")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

/// The big player's requests that carry it whole, from the request's bytes to the answer's, with another connection of
/// the player logged in: a skirmish found and its lost result, which leaves the player within its bound however often
/// it comes (0), and the player asked for (1).
void BigPlayerWhole(benchmark::State& state) {
    const CatalogMadeOnce catalogs;
    BigPlayer big;
    Gateway::Dto::Request find;
    *find.mutable_find_game()->mutable_attributes() = Gateway::ToDtoConversions::ToDto(ReadonlyBundle{
        {GameModel::KvtBattleDefinitionUtils::GameModePath, static_cast<int>(GameModel::GameMode::Skirmish)}});
    Gateway::Dto::Request result;
    const GameModel::SkirmishGameStatistics statistics(1, false);
    result.mutable_save_game_result()->set_statistics_type_name(std::string(ShortTypeName(statistics.TypeFullName())));
    result.mutable_save_game_result()->set_statistics_json(statistics.ToJson());
    Gateway::Dto::Request get;
    get.mutable_get_player();
    Gateway::Dto::ServerToClient answer;
    const auto ask = [&](const char* id, const Gateway::Dto::Request& request) -> const auto& {
        Serializer::ParseInto(answer, big.Session->Answer(Gateway::EncodeRequest(RequestId(id), request, false)));
        const auto& response = answer.response_uncompressed().response();
        if (response.has_error()) {
            state.SkipWithError(response.error().message().c_str());
        }
        return response.success();
    };
    for (auto _ : state) {
        if (state.range(0) == 0) {
            result.mutable_save_game_result()->mutable_game_id()->set_value(
                ask("find", find).find_game().local_game_found().id().value());
            benchmark::DoNotOptimize(ask("result", result));
        } else {
            benchmark::DoNotOptimize(ask("player", get));
        }
    }
}
BENCHMARK(BigPlayerWhole)
    ->Name("server/big_player_whole")
    ->Arg(0)
    ->Arg(1)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

/// Grows the player by every module of the catalog, a chunk at a time, to near the kept size, as many games would:
/// a player mostly made of many small items. Needs a developer server.
void GrowByModules(GameService& game, PlayerState& player) {
    const auto size = [&] { return Serializer::PlayerSize(*game.GetPlayer(player).Snapshot); };
    // Each chunk while the next one of its size still leaves the player within the aim.
    for (int chunk = 1'000; chunk >= 10; chunk /= 10) {
        for (std::size_t grown = 0; size() + grown < GameService::MaxKeptSize - 50'000;) {
            const auto before = size();
            game.Execute(player, TransactionId::Generate(), GameModel::CheatAddAllModulesCommand(chunk));
            grown = size() - before;
        }
    }
}

/// A big player asked for after it was let go, as a request that failed after it changed the player lets it go, so
/// that it is read again from the store, from the request's bytes to the answer's: grown by device tokens (0), made of
/// modules, some 21,000, as many games would grow it, all in its snapshot (1), or as a developer's server grows it by
/// adding every module again and again, some 40 changes replayed on its snapshot (2). With the second argument 1, a
/// command of such a player that the game refuses, an upgrade of a robot that it lacks, with the player asked for
/// after it as the game asks after a refusal.
void BigPlayerReadAgain(benchmark::State& state) {
    const CatalogMadeOnce catalogs;
    const auto kind = state.range(0);
    const bool isByModules = kind > 0;
    const bool isRefused = state.range(1) == 1;
    std::optional<BigPlayer> big;
    std::optional<Testing::TempFolder> folder;
    std::optional<GameService> game;
    std::optional<FrameHandler> session;
    PlayerId id("p");
    if (isByModules) {
        folder.emplace();
        const auto open = [&] {
            game.emplace(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder->Path(), true);
            session.emplace(OpenClientSession(*game));
        };
        open();
        Gateway::Dto::Request login;
        login.mutable_auth();
        Gateway::Dto::ServerToClient answer;
        Serializer::ParseInto(answer, session->Answer(Gateway::EncodeRequest(RequestId("login"), login, false)));
        const auto& authenticated = answer.response_uncompressed().response().success().auth().authenticated();
        id = PlayerId(authenticated.id().value());
        login.mutable_auth()->mutable_factors()->mutable_install_token()->set_value(
            authenticated.unused().install_token().value());
        GrowByModules(*game, *game->LogIn(id).Player);
        if (kind == 1) {
            const auto grown = Serializer::PlayerToBytes(*game->GetPlayer(*game->LogIn(id).Player).Snapshot);
            session.reset();
            game.reset();
            Database database(folder->Path() / "players.sqlite", "SELECT 1");
            database.Run(
                "UPDATE snapshots SET data = ?1, version = (SELECT max(version_after) FROM transactions WHERE player = "
                "?2 AND is_change = 1) WHERE player = ?2",
                {grown, id.Value()});
        }
        session.reset();
        game.reset();
        open();
        (void)session->Answer(Gateway::EncodeRequest(RequestId("login"), login, false));
    } else {
        big.emplace();
        id = big->Id;
    }
    const auto& asking = isByModules ? *session : *big->Session;
    auto& service = isByModules ? *game : *big->Game;
    Gateway::Dto::Request get;
    get.mutable_get_player();
    Gateway::Dto::Request upgrade;
    auto& command = *upgrade.mutable_execute_command();
    command.mutable_command()->mutable_custom()->set_type_full_name(
        std::string(GameModel::UpgradeRobotCommand::TypeName));
    command.mutable_command()->mutable_custom()->set_json(R"({"ItemId":999999})");
    Gateway::Dto::ServerToClient answer;
    int asked = 0;
    const auto ask = [&](const Gateway::Dto::Request& request) -> const auto& {
        ++asked;
        Serializer::ParseInto(
            answer, asking.Answer(Gateway::EncodeRequest(RequestId(OnePlayer::IdText(-asked)), request, false)));
        return answer.response_uncompressed().response();
    };
    if (!ask(get).success().has_get_player()) {
        state.SkipWithError("The player was not given.");
    }
    command.set_transactionid(OnePlayer::IdText(0));
    if (isRefused && !ask(upgrade).has_error()) {
        state.SkipWithError("The upgrade was not refused.");
    }
    // The player's state as its connections share it.
    const auto held = service.LogIn(id).Player;
    {
        held->DetachPlayer();
        const auto before = mallinfo2().uordblks;
        (void)ask(get);
        state.counters["in_memory"] = static_cast<double>(mallinfo2().uordblks - before);
        state.counters["items"] = static_cast<double>(service.GetPlayer(*held).Snapshot->Inventory.Items.size());
    }
    for (auto _ : state) {
        if (isRefused) {
            command.set_transactionid(OnePlayer::IdText(asked));
            benchmark::DoNotOptimize(ask(upgrade));
        } else {
            state.PauseTiming();
            held->DetachPlayer();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(ask(get));
    }
    state.counters["player"] = static_cast<double>(answer.response_uncompressed().response().ByteSizeLong());
}
BENCHMARK(BigPlayerReadAgain)
    ->Name("server/big_player_read_again")
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

/// A won skirmish's result, with the game found before it untimed: of the starter player (0), of one grown by device
/// tokens to the kept size (1), and of one grown by modules to nearly the kept size (2), whose inventory each game
/// changes. `bytes` counts what each result adds to the data folder, with the store closed before and after.
void GameResult(benchmark::State& state) {
    std::optional<BigPlayer> big;
    std::optional<Testing::TempFolder> folder;
    std::optional<GameService> game;
    PlayerId id("p");
    const auto open = [&](const std::filesystem::path& data) {
        game.emplace(CatalogFiles::Load(CatalogFiles::StarterFolder()), data, true);
        return game->LogIn(id).Player;
    };
    PlayerHandle player;
    if (state.range(0) == 1) {
        big.emplace();
        id = big->Id;
        big->Session.reset();
        big->Other.reset();
        big->Game.reset();
        player = open(big->Folder.Path());
    } else {
        folder.emplace();
        player = open(folder->Path());
        if (state.range(0) == 2) {
            GrowByModules(*game, *player);
        }
    }
    const auto data = big ? big->Folder.Path() : folder->Path();
    const auto play = [&](bool isTimed) {
        if (isTimed) {
            state.PauseTiming();
        }
        const auto mode = GameModel::GameMode::Skirmish;
        const auto found = game->FindGame(*player, mode);
        // As the game's client does before the battle.
        game->Execute(*player, TransactionId::Generate(),
                      GameModel::UpdateBattleDefinitionCommand(
                          {found.Id.Value(), static_cast<int>(mode),
                           GameModel::KvtBattleDefinitionUtils::ParseTeamMembersFormation(found.Teams.back(), mode)}));
        if (isTimed) {
            state.ResumeTiming();
        }
        game->Atomically(
            [&] {
                benchmark::DoNotOptimize(
                    game->FinishGame(*player, found.Id, std::make_shared<GameModel::SkirmishGameStatistics>(1, true)));
            },
            player);
    };
    const auto stored = [&] {
        player.reset();
        game.reset();
        std::uintmax_t bytes = 0;
        for (const auto& file : std::filesystem::directory_iterator(data)) {
            bytes += file.is_regular_file() ? file.file_size() : 0;
        }
        player = open(data);
        return static_cast<double>(bytes);
    };
    // The player's own runs are kept by its first result.
    play(false);
    const auto before = stored();
    for (auto _ : state) {
        play(true);
    }
    state.counters["player"] = static_cast<double>(Serializer::PlayerSize(*game->GetPlayer(*player).Snapshot));
    state.counters["bytes"] = (stored() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(GameResult)->Name("server/game_result")->Arg(0)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMicrosecond);

/// A player's catalog request, from its bytes to those of the answer: the whole catalog, as a first load asks it (0);
/// the most parts a request may name, 1,000 made-up ones of the longest id, alike but for their last bytes, at a
/// version not the catalog's, each of which the answer empties, beside the whole catalog (1); and every part at its
/// version, which brings nothing (2).
void CatalogParts(benchmark::State& state) {
    const LoggedIn player;
    Gateway::Dto::Request request;
    auto& parts = *request.mutable_get_catalog_parts();
    const auto& catalog = player.Game.Catalog();
    if (state.range(0) == 1) {
        for (int i = 0; i < 1'000; ++i) {
            auto& part = *parts.add_known();
            part.mutable_id()->set_value(std::string(251, 'z') + std::to_string(10'000 + i));
            part.mutable_version()->set_value(catalog.Version().Value() - 1);
        }
    } else if (state.range(0) == 2) {
        for (const auto& held : catalog.Parts()) {
            auto& part = *parts.add_known();
            part.mutable_id()->set_value(held.Id().Value());
            part.mutable_version()->set_value(held.Version().Value());
        }
    }
    const auto frame = Gateway::EncodeRequest(RequestId("parts"), request, false);
    Gateway::Dto::ServerToClient answer;
    Serializer::ParseInto(answer, player.Session.Answer(frame));
    if (!answer.response_uncompressed().response().success().has_get_catalog_parts()) {
        state.SkipWithError("The request was refused.");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(player.Session.Answer(frame));
    }
}
BENCHMARK(CatalogParts)
    ->Name("server/catalog_parts")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

/// The floor for `Command`: a row of the same size in a table without an index.
void BareCommit(benchmark::State& state) {
    OnePlayer player;
    player.Command();
    const auto& id = player.Player->PlayerId().Value();
    const auto events = Serializer::EventsToBytes(player.Command().Events);
    Database database(player.Folder / "bare.sqlite", "CREATE TABLE rows (player, id, events)");
    for (auto _ : state) {
        database.Run("INSERT INTO rows VALUES (?, ?, ?)", {id, id, events});
    }
}
BENCHMARK(BareCommit)->Name("server/bare_commit")->UseRealTime()->Unit(benchmark::kMicrosecond);

/// What the store writes of a command, without the engine: a change of a command's size under a new key, in the
/// store's own table of a player who has logged in, with the key looked up first as a command's is (1) or not (0).
/// The statements are the store's.
void KeyedCommit(benchmark::State& state) {
    const Testing::TempFolder folder;
    const PlayerId id(TransactionId::Generate().Value());
    Bytes events;
    {
        GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
        const auto player = game.LogIn(id).Player;
        events = Serializer::EventsToBytes(game.Execute(*player, TransactionId(OnePlayer::IdText(0)),
                                                        GameModel::UpdateBattleProgressCommand("game", 1, 1))
                                               .Events);
    }
    Database database(folder / "players.sqlite", "SELECT 1");
    const auto attributes = Serializer::BundleToBytes({});
    std::int64_t version = 0;
    database.Run("SELECT max(version_after) FROM transactions WHERE player = ?", {id.Value()},
                 [&](const Row& row) { version = row.Long(0); });
    const bool isLookedUp = state.range(0) != 0;
    int number = 0;
    for (auto _ : state) {
        const auto key = OnePlayer::IdText(++number);
        if (isLookedUp) {
            database.Run(
                "SELECT version_before, version_after, created_at, events, attributes FROM transactions WHERE player = "
                "? AND kind = ? AND id = ?",
                {id.Value(), std::int64_t{0}, key}, [&](const Row&) { state.SkipWithError("The key was taken."); });
        }
        ++version;
        database.Run("INSERT INTO transactions VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                     {id.Value(), std::int64_t{1}, version, std::int64_t{0}, std::string_view(), std::int64_t{0}, key,
                      version - 1, version, events, attributes});
    }
}
BENCHMARK(KeyedCommit)->Name("server/keyed_commit")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMicrosecond);

void LoadPlayer(benchmark::State& state) {
    OnePlayer player;
    while (player.Progress < state.range(0)) {
        player.Command();
    }
    for (auto _ : state) {
        player.Player->DetachPlayer();
        benchmark::DoNotOptimize(player.Game.GetPlayer(*player.Player));
    }
}
// Both lie halfway between two snapshots. The count is fixed so that the history is written only once.
BENCHMARK(LoadPlayer)
    ->Name("server/load_player")
    ->Arg(25)
    ->Arg(10'025)
    ->Iterations(2000)
    ->Unit(benchmark::kMicrosecond);

/// One player of 120 transactions and `others` players beside, written straight into the table as copies of that
/// player's rows. Gives the player's id.
PlayerId PlayerBesideOthers(const std::filesystem::path& folder, std::int64_t others) {
    PlayerId id(TransactionId::Generate().Value());
    {
        GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder, false);
        const auto player = game.LogIn(id).Player;
        for (int progress = 1; progress < 120; ++progress) {
            game.Execute(*player, TransactionId(OnePlayer::IdText(progress)),
                         GameModel::UpdateBattleProgressCommand("game", 1, progress));
        }
    }
    Database database(folder / "players.sqlite", "SELECT 1");
    database.Transact([&] {
        database.Run(
            "INSERT INTO transactions SELECT 'other' || n.value, t.is_change, t.version_after, t.tie_kind, t.tie, "
            "t.kind, t.id, "
            "t.version_before, t.created_at, t.events, t.attributes FROM transactions t, (WITH RECURSIVE "
            "numbers(value) "
            "AS (SELECT 1 UNION ALL SELECT value + 1 FROM numbers WHERE value < ?) SELECT value FROM numbers) n",
            {others});
    });
    return id;
}

/// A command of one player beside others of 120 transactions each: what it reads and writes must not grow with them.
void CommandBesideOthers(benchmark::State& state) {
    const Testing::TempFolder folder;
    const auto id = PlayerBesideOthers(folder.Path(), state.range(0));
    // Otherwise the system writes the others' rows out while the commands are timed, and each commit waits for it.
    sync();
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    PlayerState player(id);
    int progress = 120;
    for (auto _ : state) {
        ++progress;
        benchmark::DoNotOptimize(game.Execute(player, TransactionId(OnePlayer::IdText(progress)),
                                              GameModel::UpdateBattleProgressCommand("game", 1, progress)));
    }
}
BENCHMARK(CommandBesideOthers)
    ->Name("server/command_beside_others")
    ->Arg(25)
    ->Arg(10'000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

/// One player's first load after the server starts, beside others of 120 transactions each.
void FirstLoadBesideOthers(benchmark::State& state) {
    const Testing::TempFolder folder;
    const auto id = PlayerBesideOthers(folder.Path(), state.range(0));
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    for (auto _ : state) {
        state.PauseTiming();
        auto game = std::make_unique<GameService>(catalog, folder.Path(), false);
        PlayerState player(id);
        state.ResumeTiming();
        benchmark::DoNotOptimize(game->GetPlayer(player));
        state.PauseTiming();
        game.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstLoadBesideOthers)
    ->Name("server/first_load_beside_others")
    ->Arg(25)
    ->Arg(10'000)
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

/// A new player's login, as a login without a token makes one, beside `connected` new players who stay connected,
/// past the bound of the new players: what it reads and writes must not grow with them.
void NewPlayerBesideConnected(benchmark::State& state) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false, /*maxNewPlayers=*/10);
    int made = 0;
    const auto logIn = [&] {
        const PlayerId id("new" + std::to_string(made++));
        auto login = game.LogIn(id);
        (void)game.IssueInstallToken(id);
        return login.Player;
    };
    std::vector<PlayerHandle> connected;
    while (std::cmp_less(connected.size(), state.range(0))) {
        connected.push_back(logIn());
    }
    sync();
    for (auto _ : state) {
        benchmark::DoNotOptimize(logIn());
    }
}
BENCHMARK(NewPlayerBesideConnected)
    ->Name("server/new_player_beside_connected")
    ->Arg(25)
    ->Arg(4'000)
    ->Iterations(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

Gateway::Dto::Request RenameRequest(const std::string& transaction) {
    Gateway::Dto::Request request;
    auto& command = *request.mutable_execute_command()->mutable_command()->mutable_custom();
    command.set_type_full_name(std::string(GameModel::ChangeNameCommand::TypeName));
    command.set_json(GameModel::ChangeNameCommand("N" + transaction.substr(0, 8)).ToJson());
    request.mutable_execute_command()->set_transactionid(transaction);
    return request;
}

/// A new player's connection over TCP.
std::unique_ptr<Testing::RawClient> LoggedIn(int port) {
    auto client = std::make_unique<Testing::RawClient>(port);
    Gateway::Dto::Request login;
    login.mutable_auth();
    client->SendRequest("login", login);
    (void)client->ReadAnswer();
    return client;
}

/// A player's rename over TCP, from its request's bytes to its answer's, beside `busy` other players who each keep a
/// rename in flight: the worker serves the requests in the order they came, each under a commit of its own.
void CommandBesideBusy(benchmark::State& state) {
    const Testing::TempFolder folder;
    const LocalServer server({.DataFolder = folder.Path()});
    std::vector<std::unique_ptr<Testing::RawClient>> busy;
    for (int i = 0; i < state.range(0); ++i) {
        busy.push_back(LoggedIn(server.Port()));
    }
    std::atomic<bool> isDone = false;
    std::atomic<std::int64_t> served = 0;
    std::jthread others([&] {
        for (std::int64_t round = 0; !isDone; ++round) {
            for (std::size_t i = 0; i < busy.size(); ++i) {
                busy[i]->SendRequest("r", RenameRequest(OnePlayer::IdText(static_cast<int>(round * 100'000 + i))));
            }
            for (auto& client : busy) {
                (void)client->ReadAnswer();
                ++served;
            }
        }
    });
    auto player = LoggedIn(server.Port());
    int renamed = 0;
    const auto begun = served.load();
    for (auto _ : state) {
        player->SendRequest("r", RenameRequest(OnePlayer::IdText(++renamed)));
        benchmark::DoNotOptimize(player->ReadAnswer());
    }
    // A rate over the run's real time, as the benchmark counts in real time: the others' requests served a second.
    state.counters["others_served"] =
        benchmark::Counter(static_cast<double>(served - begun), benchmark::Counter::kIsRate);
    isDone = true;
}
BENCHMARK(CommandBesideBusy)
    ->Name("server/command_beside_busy")
    ->Arg(0)
    ->Arg(50)
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

void FirstStartAndStop(benchmark::State& state) {
    for (auto _ : state) {
        const Testing::TempFolder folder;
        const LocalServer server({.DataFolder = folder.Path()});
    }
}
BENCHMARK(FirstStartAndStop)->Name("server/first_start_and_stop")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Korvath::Benchmarks
