#include <atomic>
#include <cctype>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <numeric>
#include <random>
#include <set>
#include <thread>
#include <utility>

#include <gmock/gmock.h>
#include <malloc.h>

#include "backend/serialization/messages.h"
#include "backend/serialization/serializer.h"
#include "game_model/commands/commands.h"
#include "game_model/commands/developer_commands.h"
#include "game_model/player/kvt_profile.h"
#include "gateway/errors.h"
#include "gateway/protocol/envelopes.h"
#include "gateway/protocol/frames.h"
#include "host/server/catalog/catalog_files.h"
#include "host/server/game/game_service.h"
#include "host/server/local_server.h"
#include "host/server/network/client_session.h"
#include "host/server/network/frame_server.h"
#include "host/server/support/raw_client.h"
#include "host/server/support/test_client.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

using namespace Backend;
using namespace std::chrono_literals;
using GameModel::SkirmishGameStatistics;
using Testing::RawClient;

Gateway::Dto::Request NewPlayerLogin() {
    Gateway::Dto::Request request;
    request.mutable_auth();
    return request;
}

/// A request of one kind without fields, as `&Request::mutable_get_player`.
template <typename Kind>
Gateway::Dto::Request RequestOf(Kind kind) {
    Gateway::Dto::Request request;
    (void)(request.*kind)();
    return request;
}

/// One connection of a client that makes players by the dozen: it logs in, with a token or without, and answers for
/// the token that it holds.
struct Holder {
    Holder(int port, const std::string& token) : Client(port) {
        auto login = NewPlayerLogin();
        if (!token.empty()) {
            login.mutable_auth()->mutable_factors()->mutable_install_token()->set_value(token);
        }
        Client.SendRequest("login", login);
        // Empty if the server hung up.
        if (const auto answer = Client.ReadAnswer();
            answer && answer->response().success().auth().has_authenticated()) {
            Token = token.empty() ? answer->response().success().auth().authenticated().unused().install_token().value()
                                  : token;
        }
    }

    /// A real request, which the server serves.
    void Ask() {
        Client.SendRequest("player", RequestOf(&Gateway::Dto::Request::mutable_get_player));
        const auto answer = Client.ReadAnswer();
        EXPECT_TRUE(answer && answer->response().has_success());
    }

    void Rename(const std::string& name) {
        Gateway::Dto::Request request;
        auto& command = *request.mutable_execute_command()->mutable_command()->mutable_custom();
        command.set_type_full_name(std::string(GameModel::ChangeNameCommand::TypeName));
        command.set_json(GameModel::ChangeNameCommand(name).ToJson());
        request.mutable_execute_command()->set_transactionid("rename");
        Client.SendRequest("rename", request);
        const auto answer = Client.ReadAnswer();
        EXPECT_TRUE(answer && answer->response().has_success());
    }

    RawClient Client;
    std::string Token;
};

int CountIn(const std::filesystem::path& folder, Sql query) {
    Database database(folder / "players.sqlite", "SELECT 1");
    int count = 0;
    database.Run(query, {}, [&](const Row& row) { count = row.Int(0); });
    return count;
}

int NewPlayersKept(const std::filesystem::path& folder) {
    return CountIn(folder, "SELECT count(*) FROM new_players");
}

TEST(NewPlayers, ANewcomerWhoLeftAndWasForgottenAmidStrangersComesBackAsItselfWithItsToken) {
    const Testing::TempFolder folder;
    constexpr int Room = 4;
    constexpr int Strangers = 10;
    {
        const LocalServer server({.DataFolder = folder.Path(), .MaxNewPlayers = 2});
        // Idle on the hangar screen, its login the last that was served to it.
        auto newcomer = std::make_unique<Testing::TestClient>(server.Port());
        const auto first = std::get<Gateway::AuthResult::Authenticated>(newcomer->TryLogIn(""));
        const auto token = first.Unused.InstallToken->Value;
        const auto name = newcomer->Profile().Name();
        // It leaves, and strangers log in without a token and stay: the newcomer is then the oldest new player who
        // is not connected.
        newcomer.reset();
        std::vector<std::unique_ptr<Holder>> held;
        for (int i = 0; i < Strangers; ++i) {
            held.push_back(std::make_unique<Holder>(server.Port(), ""));
            ASSERT_FALSE(held.back()->Token.empty());
            // Those before the last few leave again.
            if (i < Strangers - Room) {
                held.pop_back();
            }
        }

        // It comes back with its next request, as the game does, and goes on as the same player.
        newcomer = std::make_unique<Testing::TestClient>(server.Port());
        const auto again = newcomer->TryLogIn(token);
        ASSERT_TRUE(std::holds_alternative<Gateway::AuthResult::Authenticated>(again)) << Gateway::ToString(again);
        const auto& back = std::get<Gateway::AuthResult::Authenticated>(again);
        EXPECT_EQ(back.PlayerId, first.PlayerId);
        EXPECT_EQ(back.Used.InstallToken->Value, token);
        EXPECT_EQ(back.PlayerVersion.Value(), 1);
        EXPECT_EQ(newcomer->Profile().Name(), name);
        newcomer->Execute<GameModel::ChangeNameCommand>("Back");
        EXPECT_EQ(newcomer->Profile().Name(), "Back");
    }
    // It was forgotten indeed, and the strangers are bounded: only those still connected stayed past the bound.
    EXPECT_LE(NewPlayersKept(folder.Path()), Room);
}

TEST(NewPlayers, ATokenNeverIssuedMakesTheNewPlayerItNamesBoundedAsALoginWithoutOneAndNeverTakesAnId) {
    const Testing::TempFolder folder;
    const auto tokenOf = [](char digit) { return std::string(64, digit); };
    // A player whose id a token that the store never issued would name, kept for good under a token of its own.
    const auto taken = tokenOf('7');
    std::string ownToken;
    // And a new player of an id made apart from its token, forgotten by the next who came.
    std::string madeBefore;
    {
        GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false, 1);
        const auto id = PlayerStore::NewPlayerOf(taken);
        const auto player = game.LogIn(id).Player;
        ownToken = game.IssueInstallToken(id);
        game.Execute(*player, TransactionId("rename"), GameModel::ChangeNameCommand("Owner"));
        const auto newPlayer = [&](const PlayerId& other) {
            (void)game.LogIn(other);
            return game.IssueInstallToken(other);
        };
        madeBefore = newPlayer(PlayerId("made before"));
        (void)newPlayer(PlayerId("next"));
        ASSERT_FALSE(game.Store().FindPlayerByInstallToken(madeBefore));
    }
    constexpr int Bound = 3;
    {
        const LocalServer server({.DataFolder = folder.Path(), .MaxNewPlayers = Bound});
        struct Case {
            std::string Token;
            bool IsAccepted;
        };
        const std::vector<Case> cases{
            {tokenOf('a'), true},
            {madeBefore, true},
            {tokenOf('A'), false},
            {tokenOf('a').substr(1), false},
            {tokenOf('a') + "0", false},
            {std::string(63, 'a') + "g", false},
            {taken, false},
        };
        for (const auto& [token, isAccepted] : cases) {
            Testing::TestClient client(server.Port());
            const auto result = client.TryLogIn(token);
            if (!isAccepted) {
                EXPECT_TRUE(std::get<Gateway::AuthResult::BadFactors>(result).Invalid.InstallToken) << token;
                EXPECT_ANY_THROW(client.OnServer()) << token;
                continue;
            }
            const auto& made = std::get<Gateway::AuthResult::Authenticated>(result);
            EXPECT_EQ(made.PlayerId, PlayerStore::NewPlayerOf(token));
            EXPECT_EQ(made.Used.InstallToken->Value, token);
            EXPECT_FALSE(made.Unused.InstallToken);
            client.Execute<GameModel::ChangeNameCommand>("Chosen");
            Testing::TestClient again(server.Port());
            EXPECT_EQ(again.LogIn(token), token);
            EXPECT_EQ(again.Profile().Name(), "Chosen");
        }
        // The player whose id was named is untouched.
        Testing::TestClient owner(server.Port());
        EXPECT_EQ(owner.LogIn(ownToken), ownToken);
        EXPECT_EQ(owner.Profile().Name(), "Owner");
        // Chosen tokens make new players no faster than logins without one, and are forgotten past the same bound.
        for (char digit : std::string("012345689")) {
            Testing::TestClient(server.Port()).LogIn(tokenOf(digit));
        }
    }
    {
        // Once the others have left, as a server that starts again knows without waiting, the next one makes room.
        const LocalServer server({.DataFolder = folder.Path(), .MaxNewPlayers = Bound});
        Testing::TestClient(server.Port()).LogIn(tokenOf('b'));
    }
    EXPECT_EQ(NewPlayersKept(folder.Path()), Bound);
}

TEST(PlayerStoreTest, ANewPlayersIdTellsNeitherItsTokenNorTheHashUnderWhichTheTokenIsKept) {
    const Testing::TempFolder folder;
    // One token the server issues, and one that a client chose.
    std::vector<std::pair<std::string, PlayerId>> logins;
    {
        const LocalServer server({.DataFolder = folder.Path()});
        for (const std::string chosen : {"", "c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00"}) {
            Testing::TestClient client(server.Port());
            const auto made = std::get<Gateway::AuthResult::Authenticated>(client.TryLogIn(chosen));
            logins.emplace_back(chosen.empty() ? made.Unused.InstallToken->Value : chosen, made.PlayerId);
        }
    }
    Database database(folder.Path() / "players.sqlite", "SELECT 1");
    for (const auto& [token, id] : logins) {
        EXPECT_EQ(token.find(id.Value()), std::string::npos) << token;
        std::string hash;
        database.Run("SELECT hash FROM install_tokens WHERE player = ?", {id.Value()},
                     [&](const Row& row) { hash = ToHex(row.Blob(0)); });
        ASSERT_FALSE(hash.empty()) << token;
        EXPECT_EQ(hash.find(id.Value()), std::string::npos) << token;
    }
}

TEST(PlayerStoreTest, NewPlayersWhoNeverCameBackAreForgottenPastTheBound) {
    const Testing::TempFolder folder;
    constexpr int Players = PlayerStore::MaxNewPlayers + 3;
    std::vector<std::string> tokens;
    {
        GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
        game.Store().Transact([&] {
            for (int i = 0; i < Players; ++i) {
                const PlayerId id("p" + std::to_string(i));
                const auto player = game.LogIn(id).Player;
                tokens.push_back(game.Store().IssueInstallToken(id));
                if (i == 1) {
                    game.Execute(*player, TransactionId("rename"), GameModel::ChangeNameCommand("Stays"));
                }
            }
        });
        EXPECT_FALSE(game.Store().FindPlayerByInstallToken(tokens[0]));
        EXPECT_EQ(game.Store().FindPlayerByInstallToken(tokens[1]), Some(PlayerId("p1")));
        EXPECT_FALSE(game.Store().FindPlayerByInstallToken(tokens[2]));
        EXPECT_TRUE(game.Store().FindPlayerByInstallToken(tokens[3]));
        EXPECT_TRUE(game.Store().FindPlayerByInstallToken(tokens.back()));
    }
    // Nothing is left of the two who were forgotten: each player's first login, and the rename.
    Database database(folder / "players.sqlite", "SELECT 1");
    int transactions = 0;
    database.Run("SELECT count(*) FROM transactions", {}, [&](const Row& row) { transactions = row.Int(0); });
    EXPECT_EQ(transactions, Players - 2 + 1);
}

/// Gives player p0 results as a server of the layout before kept them, each with the whole player, by game.
void KeepResultsWhole(const std::filesystem::path& folder, const std::vector<std::pair<std::string, Bytes>>& results) {
    Database database(folder / "players.sqlite", "SELECT 1");
    database.Transact([&] {
        database.Run("DROP TABLE game_results");
        database.Run(
            "CREATE TABLE game_results (player TEXT, game TEXT, snapshot BLOB NOT NULL, has_scoreline INTEGER NOT "
            "NULL, scoreline BLOB NOT NULL, others BLOB NOT NULL, PRIMARY KEY (player, game))");
        for (const auto& [game, player] : results) {
            database.Run("INSERT INTO game_results VALUES ('p0', ?, ?, 0, x'', x'')", {game, player});
        }
        database.Run("PRAGMA user_version = 6");
    });
}

TEST(PlayerStoreTest, ANewPlayerForgottenTakesTheRunsOfItsResultsWithIt) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    constexpr int MaxNew = 2;
    PlayerSnapshot player;
    {
        GameService game(catalog, folder.Path(), false, MaxNew);
        player = *game.GetPlayer(*game.LogIn(PlayerId("p0")).Player).Snapshot;
        (void)game.Store().IssueInstallToken(PlayerId("p0"));
    }
    const auto count = [&](Sql query) {
        Database database(folder / "players.sqlite", "SELECT 1");
        int rows = 0;
        database.Run(query, {}, [&](const Row& row) { rows = row.Int(0); });
        return rows;
    };
    // An earlier server kept the whole player as the result of a game that it never issued, and left it new.
    for (int i = 0; i < 20; ++i) {
        player.PushTokenStorage.Tokens.push_back({{PushTokenType::Firebase, std::string(200, 'a' + i)}});
    }
    KeepResultsWhole(folder.Path(), {{"made up", Serializer::PlayerToBytes(player)}});
    {
        GameService opened(catalog, folder.Path(), false, MaxNew);
    }
    ASSERT_GT(count("SELECT count(*) FROM result_runs WHERE player = 'p0'"), 0);

    {
        GameService game(catalog, folder.Path(), false, MaxNew);
        for (int i = 1; i <= MaxNew; ++i) {
            const PlayerId id("p" + std::to_string(i));
            (void)game.LogIn(id);
            (void)game.Store().IssueInstallToken(id);
        }
        EXPECT_FALSE(game.Store().IsStored(PlayerId("p0")));
    }
    EXPECT_EQ(count("SELECT count(*) FROM game_results WHERE player = 'p0'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM result_runs WHERE player = 'p0'"), 0);
}

TEST(PlayerStoreTest, OpeningAFileOfResultsKeptWholeNeedsNoRoomForTheResultsAgain) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    PlayerSnapshot player;
    {
        GameService game(catalog, folder.Path(), false);
        player = *game.GetPlayer(*game.LogIn(PlayerId("p0")).Player).Snapshot;
    }
    for (int i = 0; i < 1000; ++i) {
        player.PushTokenStorage.Tokens.push_back({{PushTokenType::Firebase, std::string(200, 'a' + i % 26)}});
    }
    // Forty results of an earlier server, each keeping the whole player of some 200 KB.
    constexpr int Results = 40;
    const auto whole = Serializer::PlayerToBytes(player);
    std::vector<std::pair<std::string, Bytes>> results;
    for (int i = 0; i < Results; ++i) {
        results.emplace_back("game " + std::to_string(i), whole);
    }
    KeepResultsWhole(folder.Path(), results);
    GameService opened(catalog, folder.Path(), false);
    // The log holds what the opening wrote, until the store closes: the runs, kept once, and not the dropped results.
    const auto log = std::filesystem::file_size(folder / "players.sqlite-wal");
    EXPECT_LT(log, whole.size() * Results / 10) << "of " << whole.size() * Results << " bytes of results";
}

/// Commands that change one part of a player and several, each made for the step that sends it.
std::vector<std::function<std::unique_ptr<ICommand>(int)>> ChangesOfEachPart() {
    using namespace GameModel;
    return {
        [](int n) { return std::make_unique<ChangeNameCommand>("Name" + std::to_string(n % 3)); },
        [](int n) { return std::make_unique<CheatAddCurrencyCommand>(n % 2 == 0 ? "gold" : "silver", 1000 + n); },
        [](int n) { return std::make_unique<CheatAddAllModulesCommand>(1 + n % 4); },
        [](int n) { return std::make_unique<CheatAddExperienceCommand>(50 * n); },
        [](int) { return std::make_unique<CheatMaxUpgradeAllRobotsCommand>(); },
        [](int n) { return std::make_unique<UpdateBattleProgressCommand>("game", 1, n); },
    };
}

TEST(PlayerStoreTest, AChangeWeighedByThePartsThatItTouchedWeighsWhatThePlayerWrittenWholeWeighs) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), /*isDeveloper=*/true);
    const PlayerId id("p");
    auto player = game.LogIn(id).Player;
    using namespace GameModel;
    // Changes of one part and of several, in a random order, with logins and a repeat between them, and the player
    // read again from the store now and then.
    const auto commands = ChangesOfEachPart();
    std::mt19937 random(11);
    int weighed = 0;
    // What a repeat sends again under its id: the first command sent, or the first that went unchecked since the next
    // change last knew what the player weighed before it.
    std::optional<TransactionId> first;
    std::optional<TransactionId> firstUnchecked;
    // What the player weighs now, as the last login answered it or written whole after the last change, and what it
    // weighed before its last change.
    auto size = game.LogIn(id).PlayerBytes.size();
    std::size_t sizeBeforeLast = 0;
    // Whether the next change knows what the player weighed before it: not after a change that went unchecked, until
    // a login, a read or a change that is checked.
    bool isKnown = true;
    // At least as many steps as it takes to weigh enough changes, within a bound that only a fault reaches.
    for (int n = 0; n < 400 && (n < 80 || weighed <= 40); ++n) {
        const auto pick = random() % (commands.size() + 4);
        if (pick == commands.size()) {
            size = game.LogIn(id).PlayerBytes.size();
            isKnown = true;
            firstUnchecked.reset();
            continue;
        }
        if (pick == commands.size() + 1) {
            player->DetachPlayer();
            isKnown = true;
            firstUnchecked.reset();
            continue;
        }
        const bool isRepeat = pick == commands.size() + 2;
        const bool isUnchecked = pick == commands.size() + 3;
        if (isRepeat && !first) {
            continue;
        }
        const auto command = commands[isRepeat ? 0 : isUnchecked ? n % commands.size() : pick](n);
        const auto transaction = !isRepeat                        ? TransactionId("t" + std::to_string(n))
                                 : firstUnchecked && random() % 2 ? *firstUnchecked
                                                                  : *first;
        first = first.value_or(transaction);
        const auto done = game.Execute(*player, transaction, *command);
        if (done.Events.empty()) {
            continue;
        }
        if (!isRepeat) {
            sizeBeforeLast = size;
        }
        if (isUnchecked) {
            size = Serializer::PlayerSize(*game.GetPlayer(*player).Snapshot);
            isKnown = false;
            firstUnchecked = firstUnchecked.value_or(transaction);
            continue;
        }
        ++weighed;
        const auto sizes = game.Weigh(*player, done);
        if (isKnown) {
            EXPECT_EQ(sizes.Before, std::optional(size)) << n;
        } else if (sizes.Before) {
            // Only a repeat of the change that went unchecked, which then counts as that change.
            EXPECT_TRUE(isRepeat) << n;
            EXPECT_EQ(*sizes.Before, sizeBeforeLast) << n;
        }
        isKnown = true;
        firstUnchecked.reset();
        size = Serializer::PlayerSize(*game.GetPlayer(*player).Snapshot);
        EXPECT_EQ(sizes.After, size) << n;
    }
    EXPECT_GT(weighed, 40);

    // The first of two changes that went unchecked, sent again, tells nothing of what the second changed.
    const auto checked = game.Execute(*player, TransactionId("checked"), ChangeNameCommand("Checked"));
    ASSERT_TRUE(game.Weigh(*player, checked).Before);
    const auto unchecked = TransactionId("unchecked");
    (void)game.Execute(*player, unchecked, CheatAddCurrencyCommand("gold", 5));
    (void)game.Execute(*player, TransactionId("unchecked too"), ChangeNameCommand("Unchecked"));
    const auto sizes = game.Weigh(*player, game.Execute(*player, unchecked, CheatAddCurrencyCommand("gold", 5)));
    EXPECT_EQ(sizes.Before, std::nullopt);
    EXPECT_EQ(sizes.After, Serializer::PlayerSize(*game.GetPlayer(*player).Snapshot));
}

TEST(PlayerStoreTest, APlayerWrittenAgainOnlyWhereChangesTouchedItIsThePlayerWrittenWhole) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), /*isDeveloper=*/true);
    const PlayerId id("p");
    auto player = game.LogIn(id).Player;
    using namespace GameModel;
    const auto commands = ChangesOfEachPart();
    const auto written = [](const PlayerSnapshot& snapshot) {
        std::string bytes;
        Serializer::PlayerToBytes(snapshot, bytes);
        return bytes;
    };
    const auto whole = [&] { return written(*game.GetPlayer(*player).Snapshot); };
    std::mt19937 random(5);
    int games = 0;
    // Checked and unchecked changes, repeats, refused changes, logins, games and reads from the store, in a random
    // order, each followed by the player written as it stands.
    for (int n = 0; n < 300; ++n) {
        const auto pick = random() % (commands.size() + 6);
        if (pick < commands.size()) {
            game.RequireLoadable(*player,
                                 game.Execute(*player, TransactionId("t" + std::to_string(n)), *commands[pick](n)));
        } else if (pick == commands.size()) {
            (void)game.Execute(*player, TransactionId("u" + std::to_string(n)), *commands[n % commands.size()](n));
        } else if (pick == commands.size() + 1) {
            game.RequireLoadable(*player, game.Execute(*player, TransactionId("t0"), *commands[0](0)));
        } else if (pick == commands.size() + 2) {
            EXPECT_THROW(game.Atomically(
                             [&] {
                                 (void)game.Execute(*player, TransactionId("r" + std::to_string(n)), *commands[1](n));
                                 throw Gateway::ServerException(Gateway::ErrorCodes::InvalidRequest, "Refused.");
                             },
                             player),
                         Gateway::ServerException);
        } else if (pick == commands.size() + 3) {
            (void)game.LogIn(id);
        } else if (pick == commands.size() + 4) {
            player->DetachPlayer();
        } else {
            const auto found = game.FindGame(*player, GameMode::Skirmish);
            EXPECT_EQ(*found.PlayerBytes, written(found.Teams.front().Members.front().Snapshot));
            const auto finished =
                game.FinishGame(*player, found.Id, std::make_shared<SkirmishGameStatistics>(1, n % 2 == 0));
            ASSERT_TRUE(finished.PlayerBytes);
            EXPECT_EQ(*finished.PlayerBytes, written(finished.Result.Snapshot));
            if (!finished.Result.Transaction.Events.empty()) {
                game.RequireLoadable(*player, finished.Result.Transaction);
            }
            ++games;
        }
        ASSERT_EQ(*game.WritePlayer(*player).Bytes, whole()) << n;
    }
    EXPECT_GT(games, 20);
    // A result that the server holds no open game of records nothing written of the player.
    EXPECT_FALSE(game.FinishGame(*player, GameId("never issued"), std::make_shared<SkirmishGameStatistics>(1, true))
                     .PlayerBytes);
}

TEST(PlayerStoreTest, AResultKeptAlreadyIsAnsweredAsItWasKeptEvenOfAGameLeftOpenBesideIt) {
    const Testing::TempFolder folder;
    std::optional<GameService> game;
    const auto open = [&] {
        game.emplace(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
        return game->LogIn(PlayerId("p")).Player;
    };
    auto player = open();
    const auto found = game->FindGame(*player, GameModel::GameMode::Skirmish);
    const auto won = std::make_shared<SkirmishGameStatistics>(1, true);
    const auto first = game->FinishGame(*player, found.Id, won);
    ASSERT_TRUE(first.PlayerBytes);
    player.reset();
    game.reset();
    {
        Database database(folder / "players.sqlite", "SELECT 1");
        database.Run("INSERT INTO open_games VALUES ('p', ?, ?)",
                     {found.Id.Value(), static_cast<std::int64_t>(GameModel::GameMode::Skirmish)});
    }
    player = open();
    ASSERT_TRUE(game->Store().IsGameOpen(PlayerId("p"), found.Id));
    const auto again = game->FinishGame(*player, found.Id, won);
    EXPECT_FALSE(again.PlayerBytes);
    EXPECT_EQ(Serializer::PlayerToBytes(again.Result.Snapshot), ToBytes(*first.PlayerBytes));
}

TEST(PlayerStoreTest, ACommandSentAgainChangesNothingWhetherOrNotThePlayerWasReadAgainFromTheStore) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const PlayerId id("p");
    const auto player = game.LogIn(id).Player;
    // A squad is a list of whole numbers, which the store gives back at its own width.
    const auto sendSquad = [&](const std::string& transaction) {
        return game.Execute(*player, TransactionId(transaction),
                            GameModel::UpdateBattleFormationCommand(1, {-1, 1, -1}, {0, 4, 5}));
    };
    ASSERT_FALSE(sendSquad("first").Events.empty());
    PlayerState fresh(id);
    EXPECT_TRUE(*game.GetPlayer(*player).Snapshot == *game.GetPlayer(fresh).Snapshot);

    const auto held = sendSquad("again");
    player->DetachPlayer();
    const auto readAgain = sendSquad("once more");
    EXPECT_TRUE(held.Events.empty());
    EXPECT_TRUE(readAgain.Events.empty());
    EXPECT_EQ(readAgain.VersionAfterExecution, held.VersionAfterExecution);
}

TEST(PlayerStoreTest, APlayerWhoComesBackSoonIsNotReadAgainUnlessManyOthersLoggedInMeanwhile) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const PlayerId id("p");
    {
        const auto player = game.LogIn(id).Player;
        for (int i = 0; i < 5; ++i) {
            (void)game.Execute(*player, TransactionId("c" + std::to_string(i)),
                               GameModel::UpdateBattleProgressCommand("g", 1, i + 1));
        }
    }
    const auto stepsOfLogin = [&](const PlayerHandle& otherConnection = nullptr) {
        const auto before = game.Store().Steps();
        const auto login = game.LogIn(id);
        EXPECT_TRUE(!otherConnection || login.Player == otherConnection);
        return game.Store().Steps() - before;
    };
    (void)game.LogIn(id);
    // Logins that change nothing but the time, each as the one before.
    const auto back = stepsOfLogin();
    auto connected = game.LogIn(id).Player;
    EXPECT_EQ(stepsOfLogin(connected), back);
    for (std::size_t i = 0; i < GameService::MaxHeldPlayers; ++i) {
        (void)game.LogIn(PlayerId("other " + std::to_string(i)));
    }
    EXPECT_EQ(stepsOfLogin(connected), back);
    connected.reset();
    for (std::size_t i = 0; i < GameService::MaxHeldPlayers; ++i) {
        (void)game.LogIn(PlayerId("other " + std::to_string(i)));
    }
    // Its snapshot and the changes since.
    const auto read = stepsOfLogin();
    EXPECT_GT(read, back + 10) << back;
}

TEST(PlayerStoreTest, PlayersNearTheSizeBoundAreHeldOnlyWithinTheBytesThatHeldPlayersMayTake) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // More players of nearly a megabyte, written as a client that brings device tokens grows them, than fit.
    const int players = static_cast<int>(GameService::MaxHeldBytes / (2 * GameService::MaxPlayerSize)) + 2;
    const auto idOf = [](int i) { return PlayerId("big " + std::to_string(i)); };
    PlayerSnapshot big;
    {
        GameService game(catalog, folder.Path(), false);
        for (int i = 0; i < players; ++i) {
            const auto player = game.LogIn(idOf(i)).Player;
            big = *game.GetPlayer(*player).Snapshot;
        }
    }
    auto& tokens = big.PushTokenStorage.Tokens;
    while (Serializer::PlayerSize(big) < GameService::MaxKeptSize - 1000) {
        tokens.push_back({{PushTokenType::Firebase, std::to_string(tokens.size()) + std::string(200, 't')}});
    }
    {
        Database database(folder.Path() / "players.sqlite", "SELECT 1");
        database.Run("UPDATE snapshots SET data = ?", {Serializer::PlayerToBytes(big)});
    }
    GameService game(catalog, folder.Path(), false);
    const auto stepsOfLogin = [&](int i) {
        const auto before = game.Store().Steps();
        (void)game.LogIn(idOf(i));
        return game.Store().Steps() - before;
    };
    for (int i = 0; i < players; ++i) {
        (void)stepsOfLogin(i);
    }
    const auto held = stepsOfLogin(players - 1);
    // The first are let go of, though far fewer than the players that may be held.
    EXPECT_GT(stepsOfLogin(0), held + 10);
    EXPECT_EQ(stepsOfLogin(players - 2), held);
}

TEST(PlayerStoreTest, AHeldPlayerIsTakenToHoldTheMemoryThatItTakesAndLittleMore) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "The sanitizers' allocators keep what the system's counts apart.";
#endif
#endif
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    const PlayerId starter("starter"), byModules("modules"), byTokens("tokens");
    {
        GameService game(catalog, folder.Path(), /*isDeveloper=*/true);
        (void)game.LogIn(starter);
        const auto player = game.LogIn(byModules).Player;
        // Some 3,000 small items, as many games would bring.
        while (game.GetPlayer(*player).Snapshot->Inventory.Items.size() < 3'000) {
            (void)game.Execute(*player, TransactionId::Generate(), GameModel::CheatAddAllModulesCommand(20));
        }
        const auto tokens = game.LogIn(byTokens).Player;
        for (int i = 0; i < 200; ++i) {
            (void)game.LogIn(
                byTokens, {},
                {.PushToken = PushTokenId{.DeviceRegistrationToken = std::to_string(i) + std::string(1'000, 't')}});
        }
    }
    GameService game(catalog, folder.Path(), false);
    // What the server makes once, at its first login, is not any player's.
    (void)game.LogIn(PlayerId("first"));
    for (const auto& id : {starter, byModules, byTokens}) {
        // Logged in once first, and the player then let go of, so that what the database keeps of its pages is not
        // counted as the player's.
        const auto counted = game.HeldBytes();
        game.LogIn(id).Player->DetachPlayer();
        const auto before = mallinfo2().uordblks;
        (void)game.LogIn(id);
        const auto takes = mallinfo2().uordblks - before;
        const auto taken = game.HeldBytes() - counted;
        EXPECT_GE(taken, takes) << id.Value();
        // Nor much more, so that the bound on all players in memory holds as many as fit in it.
        EXPECT_LE(taken, 4 * takes / 3 + GameService::HeldPlayerOverhead) << id.Value();
    }
}

TEST(PlayerStoreTest, ConnectedPlayersTakeNoMoreMemoryThanPlayersMayHoldAndThoseLetGoAreReadAgainAsStored) {
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    GTEST_SKIP() << "The sanitizers' allocators keep what the system's counts apart.";
#endif
#endif
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    constexpr int Players = 8;
    const auto idOf = [](int i) { return PlayerId("modules" + std::to_string(i)); };
    {
        GameService game(catalog, folder.Path(), /*isDeveloper=*/true);
        for (int i = 0; i < Players; ++i) {
            const auto player = game.LogIn(idOf(i)).Player;
            // Some 2,000 small items each, as many games would bring.
            while (game.GetPlayer(*player).Snapshot->Inventory.Items.size() < 2'000) {
                (void)game.Execute(*player, TransactionId::Generate(), GameModel::CheatAddAllModulesCommand(20));
            }
        }
    }
    // Room for two such players, where eight stay connected.
    constexpr std::size_t Bound = 4 * 1024 * 1024;
    GameService game(catalog, folder.Path(), false, PlayerStore::MaxNewPlayers, Bound);
    // What the server makes once, at its first login, and what the database keeps of its pages, are not the players'.
    (void)game.LogIn(PlayerId("first"));
    for (int i = 0; i < Players; ++i) {
        PlayerState read(idOf(i));
        (void)game.GetPlayer(read);
    }
    // As a connection serves them: each request inside the work that keeps what it stores.
    const auto serve = [&](PlayerHandle& player, const std::function<void()>& work) { game.Atomically(work, player); };
    const auto before = mallinfo2().uordblks;
    std::vector<PlayerHandle> connected(Players);
    std::vector<Transaction> renames;
    for (int i = 0; i < Players; ++i) {
        serve(connected[i], [&] { connected[i] = game.LogIn(idOf(i)).Player; });
        serve(connected[i], [&] {
            renames.push_back(game.Execute(*connected[i], TransactionId("rename"),
                                           GameModel::ChangeNameCommand("Name" + std::to_string(i))));
        });
        EXPECT_LE(game.PlayerBytes(), Bound) << i;
    }
    const auto takes = mallinfo2().uordblks - before;
    EXPECT_LE(takes, Bound);

    // Those served longest ago hold nothing in memory until their next request, which reads them as they are stored.
    EXPECT_EQ(connected.front()->Player(), nullptr);
    EXPECT_NE(connected.back()->Player(), nullptr);
    for (int i = 0; i < Players; ++i) {
        Transaction repeat = renames[i];
        serve(connected[i], [&] {
            repeat = game.Execute(*connected[i], TransactionId("rename"), GameModel::ChangeNameCommand("Other"));
        });
        EXPECT_EQ(repeat, renames[i]) << i;
        serve(connected[i], [&] {
            (void)game.Execute(*connected[i], TransactionId("again"),
                               GameModel::ChangeNameCommand("Again" + std::to_string(i)));
        });
        PlayerState stored(idOf(i));
        const auto [snapshot, version] = game.GetPlayer(stored);
        EXPECT_EQ(game.GetPlayer(*connected[i]).Version, version) << i;
        EXPECT_TRUE(*game.GetPlayer(*connected[i]).Snapshot == *snapshot) << i;
        EXPECT_EQ(GameModel::KvtProfile(ProfileUnion(snapshot->Profile)).Name(), "Again" + std::to_string(i));
        EXPECT_LE(game.PlayerBytes(), Bound) << i;
    }
}

TEST(PlayerStoreTest, APlayerHeldAfterItsConnectionsHaveGoneIsWhatTheStoreHoldsWhateverCameBefore) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // Past two new players, those not connected are forgotten, held or not.
    constexpr int Bound = 2;
    auto game = std::make_unique<GameService>(catalog, folder.Path(), /*isDeveloper=*/true, Bound);
    using namespace GameModel;
    const std::vector<std::function<std::unique_ptr<ICommand>(int)>> commands{
        [](int n) { return std::make_unique<ChangeNameCommand>("Name" + std::to_string(n % 3)); },
        [](int n) { return std::make_unique<CheatAddCurrencyCommand>(n % 2 == 0 ? "gold" : "silver", 1000 + n); },
        [](int n) { return std::make_unique<CheatAddAllModulesCommand>(1 + n % 4); },
        [](int) { return std::make_unique<CheatMaxUpgradeAllRobotsCommand>(); },
        [](int n) {
            return std::make_unique<UpdateBattleFormationCommand>(1, std::vector{-1, 1 + n % 2, -1},
                                                                  std::vector{0, 4, 5});
        },
        [](int n) { return std::make_unique<UpdateBattleProgressCommand>("game", 1, n); },
        // Refused: no such robot.
        [](int) { return std::make_unique<UpgradeRobotCommand>(9999); },
    };
    // Two players who stay, and two who only ever log in and so may be forgotten.
    const std::vector<PlayerId> ids{PlayerId("a"), PlayerId("b"), PlayerId("new 1"), PlayerId("new 2")};
    const auto isNew = [&](const PlayerId& id) { return id.Value().starts_with("new"); };
    std::map<PlayerId, PlayerHandle> connected;
    std::map<PlayerId, std::vector<int>> sent;
    std::mt19937 random(7);
    int logins = 0, held = 0, strangers = 0;
    const auto logIn = [&](const PlayerId& id, const ProfileAttributes& attributes = {}) {
        const bool wasConnected = connected.contains(id);
        auto login = game->LogIn(id, {}, attributes);
        // Whatever the login was made of, its player is the one the store now gives anyone who reads it.
        PlayerState fresh(id);
        const auto stored = game->GetPlayer(fresh);
        EXPECT_TRUE(*stored.Snapshot == login.Result.Player) << logins;
        EXPECT_EQ(stored.Version, login.Result.Transaction.VersionAfterExecution) << logins;
        EXPECT_TRUE(std::ranges::equal(Serializer::PlayerToBytes(*stored.Snapshot), AsBytes(login.PlayerBytes)))
            << logins;
        ++logins;
        held += wasConnected ? 0 : 1;
        return login;
    };
    for (const auto& id : ids) {
        const auto login = logIn(id);
        isNew(id) ? (void)game->IssueInstallToken(id)
                  : (void)game->Execute(*login.Player, TransactionId("stays"), ChangeNameCommand("Stays"));
    }
    for (int n = 0; n < 400; ++n) {
        const auto& id = ids[random() % ids.size()];
        switch (random() % 9) {
            case 0:
            case 1: {
                // Logging in, now and then with a locale or a device token, and staying connected or not.
                const auto kind = random() % 4;
                const ProfileAttributes attributes{
                    .PushToken = kind == 1
                                     ? Some(PushTokenId{.DeviceRegistrationToken = "device" + std::to_string(n % 3)})
                                     : None,
                    .Locale = kind == 2 ? Some(Locale(n % 2 == 0 ? "en" : "de")) : None};
                auto login = logIn(id, attributes);
                if (random() % 2 == 0) {
                    connected[id] = std::move(login.Player);
                }
                break;
            }
            case 2:
            case 3: {
                // A command, or one sent again, as a connection sends it: refused, it keeps nothing.
                const auto player = connected.contains(id) ? connected[id] : logIn(id).Player;
                auto& mine = sent[id];
                const bool isRepeat = !mine.empty() && random() % 3 == 0;
                const int number = isRepeat ? mine[random() % mine.size()] : n;
                if (!isRepeat) {
                    mine.push_back(n);
                }
                const auto command = commands[number % commands.size()](number);
                try {
                    game->Atomically(
                        [&] {
                            const auto done =
                                game->Execute(*player, TransactionId("t" + std::to_string(number)), *command);
                            if (!done.Events.empty()) {
                                game->RequireLoadable(*player, done);
                            }
                        },
                        player);
                } catch (const std::exception&) {
                }
                break;
            }
            case 4: connected.erase(id); break;
            case 5: {
                // A login whose answer fails after it is undone, as a connection's is.
                PlayerHandle player;
                EXPECT_THROW(game->Atomically(
                                 [&] {
                                     player = game->LogIn(id).Player;
                                     throw IOException("The answer did not fit.");
                                 },
                                 player),
                             IOException);
                break;
            }
            case 6: {
                // Strangers, for whom the new players who are not connected make room.
                const PlayerId stranger("stranger " + std::to_string(strangers++));
                (void)game->LogIn(stranger);
                (void)game->IssueInstallToken(stranger);
                break;
            }
            case 7:
                if (random() % 4 == 0) {
                    connected.clear();
                    game.reset();
                    game = std::make_unique<GameService>(catalog, folder.Path(), true, Bound);
                }
                break;
            default: (void)logIn(id); break;
        }
    }
    EXPECT_GT(held, 100);
}

TEST(PlayerStoreTest, LoggingInAgainLeavesAPlayerNewToBeForgottenWhileARenameOrAGameKeepsItAlsoAfterARestart) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    constexpr int Bound = 4;
    std::map<std::string, std::string> tokens;
    const auto comes = [&](GameService& game, const std::string& name) {
        const PlayerId id(name);
        (void)game.LogIn(id);
        tokens[name] = game.IssueInstallToken(id);
        return id;
    };
    {
        GameService game(catalog, folder.Path(), false, Bound);
        const auto again = comes(game, "logs in again");
        (void)game.LogIn(again);
        (void)game.LogIn(again);
        const auto renames = game.LogIn(comes(game, "renames")).Player;
        game.Execute(*renames, TransactionId("rename"), GameModel::ChangeNameCommand("Kept"));
        (void)comes(game, "comes back after a restart");
        (void)game.FindGame(*game.LogIn(comes(game, "plays")).Player, GameModel::GameMode::Skirmish);
    }
    {
        // As an earlier server left a player with a game open: among the new ones.
        Database database(folder.Path() / "players.sqlite", "SELECT 1");
        database.Run("INSERT INTO new_players (player) VALUES ('plays')");
    }
    {
        GameService game(catalog, folder.Path(), false, Bound);
        const auto back = game.LogIn(PlayerId("comes back after a restart")).Player;
        game.Execute(*back, TransactionId("rename"), GameModel::ChangeNameCommand("Back"));
        for (int i = 0; i < 2 * Bound; ++i) {
            (void)game.LogIn(comes(game, "stranger" + std::to_string(i)));
        }
        // Of the new players, the last strangers are kept.
        const std::set<std::string> forgotten{"logs in again", "stranger0", "stranger1", "stranger2", "stranger3"};
        for (const auto& [name, token] : tokens) {
            EXPECT_EQ(static_cast<bool>(game.Store().FindPlayerByInstallToken(token)), !forgotten.contains(name))
                << name;
            EXPECT_EQ(game.Store().IsStored(PlayerId(name)), !forgotten.contains(name)) << name;
        }
    }
    EXPECT_EQ(NewPlayersKept(folder.Path()), Bound);
    EXPECT_EQ(CountIn(folder.Path(), "SELECT count(*) FROM snapshots"), Bound + 3);
}

TEST(PlayerStoreTest, EachLoginIsAVersionOfItsOwnSoThatOneVersionIsAlwaysOnePlayer) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    const PlayerId id("p");
    std::vector<Login> logins;
    {
        GameService game(catalog, folder.Path(), false);
        for (int i = 0; i < 4; ++i) {
            // Each login loads the player as it is stored, as after a restart.
            logins.push_back(game.LogIn(id));
            logins.back().Player.reset();
        }
    }
    for (std::size_t i = 1; i < logins.size(); ++i) {
        EXPECT_NE(logins[i].Result.Player.Profile.LastLogin, logins[i - 1].Result.Player.Profile.LastLogin) << i;
        EXPECT_EQ(logins[i].Result.Transaction.VersionAfterExecution.Value(),
                  logins[i - 1].Result.Transaction.VersionAfterExecution.Value() + 1)
            << i;
    }
    GameService game(catalog, folder.Path(), false);
    PlayerState fresh(id);
    const auto loaded = game.GetPlayer(fresh);
    EXPECT_EQ(*loaded.Snapshot, logins.back().Result.Player);
    EXPECT_EQ(loaded.Version, logins.back().Result.Transaction.VersionAfterExecution);
}

TEST(PlayerStoreTest, LoggingInAgainAndAgainKeepsOneRowWhateverTheLoginsBringAndThePlayerLoadsAsItWasLeft) {
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // The same catalog under another version, as an edit of its files makes one.
    const Testing::TempFolder edited;
    std::filesystem::copy(CatalogFiles::StarterFolder(), edited.Path(), std::filesystem::copy_options::recursive);
    std::ofstream(edited / "settings.json", std::ios::app) << "\n";
    const auto other = CatalogFiles::Load(edited.Path());
    ASSERT_NE(catalog->Raw->Version(), other->Raw->Version());

    struct Step {
        std::string Locale = {};
        std::string Token = {};
        bool IsOtherCatalog = false;
        /// The login is first made and rolled back, as a refused request is, and then made again.
        bool IsRolledBackFirst = false;
    };
    const auto steps = [](int count, const std::function<Step(int)>& step) {
        std::vector<Step> made;
        for (int i = 0; i < count; ++i) {
            made.push_back(step(i));
        }
        return made;
    };
    struct Case {
        int ChangesBefore;
        std::vector<Step> Logins;
        /// The rows that the logins keep: a load reads none under a snapshot again, and a change that is no login's
        /// is none that a login may take the place of.
        int LoginRows;
    };
    const std::vector<Step> plain(4);
    const auto tokenFirst = [](int i) { return Step{.Token = i == 0 ? "device" : ""}; };
    // Past two snapshots, so that a login's change under the last snapshot is joined with the one after it.
    const int many = 2 * PlayerStore::SnapshotInterval + 3;
    const std::vector<Case> cases{
        {0, plain, 1},
        {1, plain, 1},
        // The first login comes right after a snapshot, or the second reaches one.
        {PlayerStore::SnapshotInterval - 2, plain, 2},
        {PlayerStore::SnapshotInterval - 3, plain, 2},
        {PlayerStore::SnapshotInterval - 2, steps(4, tokenFirst), 2},
        {0, {{"en"}, {"en"}, {}, {"en"}}, 1},
        {0, {{}, {"en"}, {}, {"de"}}, 1},
        {0, steps(many, [](int i) { return Step{i % 2 == 0 ? "en" : "de"}; }), 2},
        {0, steps(many, [](int i) { return Step{.IsOtherCatalog = i % 3 == 1}; }), 2},
        {0, steps(many, [](int i) { return Step{.Token = i % 10 == 3 ? "device" + std::to_string(i) : ""}; }), 2},
        // Device tokens that fill a login's change under the snapshot leave it as it is.
        {0, steps(many, [](int i) { return Step{.Token = std::to_string(i) + std::string(2000, 't')}; }), 3},
        {0,
         {{},
          {.Locale = "de", .IsRolledBackFirst = true},
          {.Token = "device", .IsOtherCatalog = true},
          {.Locale = "en", .Token = "other device", .IsRolledBackFirst = true},
          {}},
         1},
    };
    struct RolledBack {};
    // The store knows the change that it wrote last, and a store opened again reads it.
    for (const bool isOpenedAgain : {false, true}) {
        SCOPED_TRACE(isOpenedAgain ? "opened again before each login" : "open throughout");
        const Testing::TempFolder folder;
        std::vector<Login> last(cases.size());
        {
            std::optional<GameService> game(std::in_place, catalog, folder.Path(), false);
            auto opened = catalog;
            for (std::size_t p = 0; p < cases.size(); ++p) {
                const PlayerId id("p" + std::to_string(p));
                auto player = game->LogIn(id).Player;
                for (int i = 0; i < cases[p].ChangesBefore; ++i) {
                    game->Execute(*player, TransactionId("c" + std::to_string(i)),
                                  GameModel::UpdateBattleProgressCommand("g", 1, i + 1));
                }
                // The player stays held, as by another connection, so that the player loaded at the end is compared
                // with the one that the logins made.
                for (const auto& step : cases[p].Logins) {
                    const auto& catalogOfStep = step.IsOtherCatalog ? other : catalog;
                    if (isOpenedAgain || catalogOfStep != opened) {
                        player.reset();
                        last[p].Player.reset();
                        game.reset();
                        game.emplace(catalogOfStep, folder.Path(), false);
                        opened = catalogOfStep;
                    }
                    const ProfileAttributes attributes{
                        .PushToken =
                            step.Token.empty() ? None : Some(PushTokenId{.DeviceRegistrationToken = step.Token}),
                        .Locale = step.Locale.empty() ? None : Some(Locale(step.Locale))};
                    if (step.IsRolledBackFirst) {
                        EXPECT_THROW(game->Atomically(
                                         [&] {
                                             (void)game->LogIn(id, {}, attributes);
                                             throw RolledBack();
                                         },
                                         last[p].Player),
                                     RolledBack);
                    }
                    last[p] = game->LogIn(id, {}, attributes);
                }
                last[p].Player.reset();
                EXPECT_EQ(last[p].Result.Transaction.VersionAfterExecution.Value(),
                          1 + cases[p].ChangesBefore + std::ssize(cases[p].Logins))
                    << p;
            }
        }
        {
            GameService game(catalog, folder.Path(), false);
            for (std::size_t p = 0; p < cases.size(); ++p) {
                PlayerState fresh(PlayerId("p" + std::to_string(p)));
                const auto loaded = game.GetPlayer(fresh);
                // As a client reads it.
                EXPECT_EQ(Serializer::PlayerToBytes(*loaded.Snapshot), Serializer::PlayerToBytes(last[p].Result.Player))
                    << p;
                EXPECT_EQ(loaded.Version, last[p].Result.Transaction.VersionAfterExecution) << p;
            }
        }
        {
            // A snapshot lies at every so many versions, those of logins that kept no row of their own too.
            Database database(folder.Path() / "players.sqlite", "SELECT 1");
            for (std::size_t p = 0; p < cases.size(); ++p) {
                const int version = last[p].Result.Transaction.VersionAfterExecution.Value();
                int snapshot = 0;
                int rows = 0;
                database.Run("SELECT version FROM snapshots WHERE player = ?", {"p" + std::to_string(p)},
                             [&](const Row& row) { snapshot = row.Int(0); });
                database.Run("SELECT count(*) FROM transactions WHERE player = ?", {"p" + std::to_string(p)},
                             [&](const Row& row) { rows = row.Int(0); });
                EXPECT_EQ(snapshot, std::max(1, version - version % PlayerStore::SnapshotInterval)) << p;
                EXPECT_EQ(rows, 1 + cases[p].ChangesBefore + cases[p].LoginRows) << p;
            }
        }
    }
}

TEST(PlayerStoreTest, BesideManyConnectedNewPlayersALoginCostsTheSameForgetsNoneOfThemAndStillBoundsTheOthers) {
    const Testing::TempFolder folder;
    constexpr int Bound = 10;
    std::vector<std::string> tokens;
    {
        GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false, Bound);
        std::vector<PlayerHandle> connected;
        std::vector<std::string> connectedTokens;
        const auto comes = [&](bool staysConnected) {
            const PlayerId id("p" + std::to_string(tokens.size()));
            auto player = game.LogIn(id).Player;
            tokens.push_back(game.IssueInstallToken(id));
            if (staysConnected) {
                connected.push_back(std::move(player));
                connectedTokens.push_back(tokens.back());
            }
        };
        const auto stepsOfALogin = [&] {
            const auto steps = game.Store().Steps();
            comes(false);
            return game.Store().Steps() - steps;
        };
        for (int i = 0; i < Bound + 5; ++i) {
            comes(true);
        }
        (void)stepsOfALogin();
        const auto few = stepsOfALogin();
        for (int i = 0; i < 300; ++i) {
            comes(true);
        }
        EXPECT_LE(stepsOfALogin(), few + 20);
        // Beside them, those who come and go are still bounded: all but the last few are forgotten.
        const auto idleFrom = tokens.size();
        for (int i = 0; i < 100; ++i) {
            comes(false);
        }
        const auto idleKept = std::count_if(
            tokens.begin() + static_cast<std::ptrdiff_t>(idleFrom), tokens.end(),
            [&](const auto& token) { return static_cast<bool>(game.Store().FindPlayerByInstallToken(token)); });
        EXPECT_LE(idleKept, 20);
        for (const auto& token : connectedTokens) {
            EXPECT_TRUE(game.Store().FindPlayerByInstallToken(token)) << token;
        }

        // Once they have left, the logins that come make room again, the oldest first.
        connected.clear();
        for (int i = 0; i < 60; ++i) {
            comes(false);
        }
        EXPECT_FALSE(game.Store().FindPlayerByInstallToken(tokens.front()));
        EXPECT_TRUE(game.Store().FindPlayerByInstallToken(tokens.back()));
    }
    EXPECT_EQ(NewPlayersKept(folder.Path()), Bound);
}

TEST(PlayerStoreTest, StrangersWhoLeaveTheirGamesOpenNeitherLockANewcomerOutNorSlowTheLoginNorLoseTheirGames) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    std::vector<std::pair<std::string, GameId>> strangers;
    const auto strangersCome = [&](int count) {
        game.Store().Transact([&] {
            for (int i = 0; i < count; ++i) {
                const PlayerId id("stranger" + std::to_string(strangers.size()));
                const auto player = game.LogIn(id).Player;
                strangers.emplace_back(game.IssueInstallToken(id),
                                       game.FindGame(*player, GameModel::GameMode::Skirmish).Id);
            }
        });
    };
    // Each has gone, and left a game open. Newcomers still come in, and nobody is forgotten who may come back.
    const auto newcomerComes = [&] {
        const PlayerId id("newcomer" + std::to_string(strangers.size()));
        const auto steps = game.Store().Steps();
        const auto newcomer = game.LogIn(id).Player;
        const auto token = game.IssueInstallToken(id);
        const auto spent = game.Store().Steps() - steps;
        EXPECT_EQ(game.Store().FindPlayerByInstallToken(token), Some(id));
        EXPECT_TRUE(game.Store().IsGameOpen(id, game.FindGame(*newcomer, GameModel::GameMode::Skirmish).Id));
        return spent;
    };
    strangersCome(PlayerStore::MaxNewPlayers);
    const auto first = newcomerComes();
    strangersCome(PlayerStore::MaxNewPlayers);
    EXPECT_LE(newcomerComes(), first + 20);
    for (int i = 0; const auto& [token, open] : strangers) {
        const PlayerId id("stranger" + std::to_string(i++));
        EXPECT_EQ(game.Store().FindPlayerByInstallToken(token), Some(id));
        EXPECT_TRUE(game.Store().IsGameOpen(id, open));
    }
}

TEST(PlayerStoreTest, PlayersWhoTakeTurnsEachKeepTheirOwnHistoryAndTransactionIds) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // Past a snapshot, so that a load reads the changes after it from between the other player's.
    constexpr int Turns = PlayerStore::SnapshotInterval + 5;
    const auto idOf = [](int i) { return TransactionId("t" + std::to_string(i)); };
    const auto progress = [](int value) { return GameModel::UpdateBattleProgressCommand("g", 1, value); };
    std::vector<Transaction> first;
    std::vector<PlayerSnapshotVersioned> before;
    {
        GameService game(catalog, folder.Path(), false);
        const auto one = game.LogIn(PlayerId("one")).Player;
        const auto two = game.LogIn(PlayerId("two")).Player;
        for (int i = 0; i < Turns; ++i) {
            first.push_back(game.Execute(*one, idOf(i), progress(i + 1)));
            // The same id is a new transaction of another player.
            EXPECT_EQ(game.Execute(*two, idOf(i), progress(2 * (i + 1))).VersionAfterExecution.Value(), i + 2);
        }
        before = {game.GetPlayer(*one), game.GetPlayer(*two)};
    }
    GameService game(catalog, folder.Path(), false);
    PlayerState one(PlayerId("one"));
    PlayerState two(PlayerId("two"));
    for (const auto& [player, stored] : {std::pair{&one, before[0]}, std::pair{&two, before[1]}}) {
        const auto loaded = game.GetPlayer(*player);
        EXPECT_EQ(loaded.Version, stored.Version);
        // As the client receives them: a list of numbers that the game keeps as 32-bit ones reads back as 64-bit ones.
        EXPECT_EQ(Serializer::PlayerToBytes(*loaded.Snapshot), Serializer::PlayerToBytes(*stored.Snapshot));
    }
    EXPECT_EQ(game.Execute(one, idOf(Turns - 1), progress(0)), first.back());
    EXPECT_EQ(game.Execute(one, idOf(0), progress(0)), first.front());
}

/// The database's work for one honest player, after a restart and after a stranger's refused request, beside `others`
/// players who have each stored a few transactions.
struct HonestWork {
    std::int64_t Load;
    std::int64_t CommandAfterRefusal;
};

HonestWork HonestWorkBeside(int others) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    const auto progress = [](int value) { return GameModel::UpdateBattleProgressCommand("g", 1, value); };
    {
        GameService game(catalog, folder.Path(), false);
        game.Store().Transact([&] {
            for (int i = 0; i < others; ++i) {
                const auto player = game.LogIn(PlayerId("other" + std::to_string(i))).Player;
                for (int j = 1; j <= 5; ++j) {
                    game.Execute(*player, TransactionId::Generate(), progress(j));
                }
            }
            const auto honest = game.LogIn(PlayerId("honest")).Player;
            game.Execute(*honest, TransactionId("first"), progress(1));
        });
    }
    GameService game(catalog, folder.Path(), false);
    PlayerState honest(PlayerId("honest"));
    auto steps = game.Store().Steps();
    const auto spent = [&] { return game.Store().Steps() - std::exchange(steps, game.Store().Steps()); };
    EXPECT_EQ(game.GetPlayer(honest).Version.Value(), 2);
    const auto load = spent();

    const auto stranger = OpenClientSession(game);
    Gateway::Dto::Request request;
    request.mutable_get_player();
    Gateway::Dto::ServerToClient answer;
    Serializer::ParseInto(answer, stranger.Answer(Gateway::EncodeRequest(RequestId("sneak"), request, false)));
    EXPECT_EQ(answer.response_uncompressed().response().error().code(), Gateway::ErrorCodes::NotAuthenticated);
    (void)spent();
    EXPECT_EQ(game.Execute(honest, TransactionId("second"), progress(2)).VersionAfterExecution.Value(), 3);
    return {load, spent()};
}

TEST(PlayerStoreTest, APlayersWorkGrowsNeitherWithOtherPlayersHistoriesNorWithAStrangersRefusal) {
    const auto few = HonestWorkBeside(3);
    const auto many = HonestWorkBeside(300);
    // An index a level deeper costs a few steps; a scan of the others' rows would cost thousands.
    EXPECT_LE(many.Load, few.Load + 20);
    EXPECT_LE(many.CommandAfterRefusal, few.CommandAfterRefusal + 20);
}

TEST(PlayerStoreTest, ACommandRefusedBeforeItChangesAnythingLeavesThePlayerInMemoryAndOneThatFailsAfterHasItReadAgain) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const auto session = OpenClientSession(game);
    int asked = 0;
    const auto ask = [&](const Gateway::Dto::Request& request) {
        Gateway::Dto::ServerToClient answer;
        Serializer::ParseInto(
            answer, session.Answer(Gateway::EncodeRequest(RequestId("r" + std::to_string(++asked)), request, false)));
        return answer.response_uncompressed().response();
    };
    Gateway::Dto::Request login;
    login.mutable_auth();
    const PlayerId id(ask(login).success().auth().authenticated().id().value());
    const auto command = [&](std::string_view type, const std::string& json) {
        Gateway::Dto::Request request;
        auto& execute = *request.mutable_execute_command();
        execute.set_transactionid("t" + std::to_string(asked));
        execute.mutable_command()->mutable_custom()->set_type_full_name(std::string(type));
        execute.mutable_command()->mutable_custom()->set_json(json);
        return ask(request);
    };
    ASSERT_TRUE(
        command(GameModel::ChangeNameCommand::TypeName, GameModel::ChangeNameCommand("Kept").ToJson()).has_success());
    Gateway::Dto::Request get;
    get.mutable_get_player();
    // The player as the store gives it, and what asking for it reads of the store.
    const auto asked_for = [&] {
        const auto before = game.Store().Steps();
        const auto player = ask(get).success().get_player().SerializeAsString();
        return std::pair{player, game.Store().Steps() - before};
    };
    const auto [player, cached] = asked_for();

    // No such robot: refused before any event.
    ASSERT_TRUE(command(GameModel::UpgradeRobotCommand::TypeName, R"({"ItemId":999999})").has_error());
    const auto [again, steps] = asked_for();
    EXPECT_TRUE(again == player);
    EXPECT_EQ(steps, cached);

    // A change whose answer fails once it is made: it is undone, and so is what the player held in memory.
    const auto connected = game.LogIn(id).Player;
    const auto [loggedIn, _] = asked_for();
    EXPECT_THROW(game.Atomically(
                     [&] {
                         (void)game.Execute(*connected, TransactionId("lost"), GameModel::ChangeNameCommand("Lost"));
                         throw IOException("The answer did not fit.");
                     },
                     connected),
                 IOException);
    const auto [afterFailure, read] = asked_for();
    EXPECT_TRUE(afterFailure == loggedIn);
    EXPECT_GT(read, cached + 5);
    PlayerState fresh(id);
    EXPECT_EQ(GameModel::KvtProfile(ProfileUnion(game.GetPlayer(fresh).Snapshot->Profile)).Name(), "Kept");
}

TEST(PlayerStoreTest, WorkThatFailsAfterItsChangeKeepsNoneOfIt) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const auto player = game.LogIn(PlayerId("p")).Player;
    const auto answerLost = [&] {
        game.Atomically(
            [&] {
                game.Execute(*player, TransactionId("rename"), GameModel::ChangeNameCommand("Lost"));
                (void)game.FindGame(*player, GameModel::GameMode::Skirmish);
                throw IOException("The answer did not fit.");
            },
            player);
    };
    EXPECT_THROW(answerLost(), IOException);

    const auto stored = game.GetPlayer(*player);
    EXPECT_EQ(stored.Version.Value(), 1);
    EXPECT_NE(GameModel::KvtProfile(ProfileUnion(stored.Snapshot->Profile)).Name(), "Lost");
    EXPECT_EQ(game.Execute(*player, TransactionId("rename"), GameModel::ChangeNameCommand("Kept"))
                  .VersionAfterExecution.Value(),
              2);

    // A part that fails and is let go, and then the whole: each rollback forgets what it undid, of every player.
    const auto other = game.LogIn(PlayerId("q")).Player;
    const auto rename = [&](const PlayerHandle& who, const char* id) {
        return game.Execute(*who, TransactionId(id), GameModel::ChangeNameCommand(id)).VersionAfterExecution.Value();
    };
    EXPECT_THROW(game.Atomically(
                     [&] {
                         rename(other, "before-part");
                         EXPECT_THROW(game.Atomically(
                                          [&] {
                                              rename(player, "in-part");
                                              throw IOException("The part failed.");
                                          },
                                          player),
                                      IOException);
                         throw IOException("The answer did not fit.");
                     },
                     other),
                 IOException);
    EXPECT_EQ(rename(other, "later"), 2);
    EXPECT_EQ(rename(player, "later"), 3);
}

namespace {

/// A command as a client's request makes it: kept only if the player it leaves may still be loaded.
Transaction ExecuteChecked(GameService& game, const PlayerHandle& player, const std::string& tx, std::string_view type,
                           const std::string& json) {
    const auto command = GameModel::ReadCommand(type, json);
    std::optional<Transaction> done;
    game.Atomically(
        [&] {
            done = game.Execute(*player, TransactionId(tx), *command);
            if (!done->Events.empty()) {
                game.RequireLoadable(*player, *done);
            }
        },
        player);
    return *done;
}

std::int64_t RoomToKeptSize(GameService& game, PlayerState& player) {
    return static_cast<std::int64_t>(GameService::MaxKeptSize) -
           static_cast<std::int64_t>(Serializer::PlayerSize(*game.GetPlayer(player).Snapshot));
}

}  // namespace

TEST(PlayerStoreTest, AChangeRefusedAtTheKeptSizeIsTakenBackInTheHeldPlayerAsTheStoreHoldsIt) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    const PlayerId id("near the edge");
    PlayerSnapshot grown;
    {
        GameService game(catalog, folder.Path(), /*isDeveloper=*/true);
        const auto player = game.LogIn(id).Player;
        (void)game.Execute(*player, TransactionId("name"), GameModel::ChangeNameCommand("N"));
        grown = *game.GetPlayer(*player).Snapshot;
    }
    // Within a few bytes of the kept size, as logins that bring device tokens grow a player.
    {
        auto& tokens = grown.PushTokenStorage.Tokens;
        for (const std::size_t length : {200, 20}) {
            while (Serializer::PlayerSize(grown) < GameService::MaxKeptSize - 30 * length) {
                tokens.push_back({{PushTokenType::Firebase, std::to_string(tokens.size()) + std::string(length, 't')}});
            }
        }
        Database database(folder.Path() / "players.sqlite", "SELECT 1");
        database.Run("UPDATE snapshots SET data = ?", {Serializer::PlayerToBytes(grown)});
    }
    GameService game(catalog, folder.Path(), true);
    const auto player = game.LogIn(id).Player;
    const auto execute = [&](const std::string& tx, std::string_view type, const std::string& json) {
        return ExecuteChecked(game, player, tx, type, json);
    };
    const auto room = [&] { return RoomToKeptSize(game, *player); };
    const auto definition = [](std::size_t idLength) {
        return R"({"BattleDefinition":{"GameId":")" + std::string(idLength, 'g') + R"(","GameMode":1,"Opponents":[]}})";
    };
    const std::string_view Definition = GameModel::UpdateBattleDefinitionCommand::TypeName;
    const std::string_view Rename = GameModel::ChangeNameCommand::TypeName;
    // A definition that leaves fewer bytes to the kept size than a longest name adds.
    (void)execute("first definition", Definition, definition(1));
    const auto length = static_cast<std::size_t>(room() - 10);
    ASSERT_LT(length, 1'000U);
    (void)execute("filling definition", Definition, definition(length));
    ASSERT_GE(room(), 0);
    ASSERT_LT(room(), 30);

    // Each grows the player past the kept size after its change, and so is refused. A change of held items or of the
    // profile is taken back where it was made; one that adds items has the player read again.
    const struct {
        std::string Name;
        std::string_view Type;
        std::string Json;
        bool IsTakenBack;
    } refusals[] = {
        {"a longer definition", Definition, definition(length + 40), true},
        {"a longer name after it", Rename, R"({"NewName":")" + std::string(32, 'n') + R"("})", true},
        {"new modules", GameModel::CheatAddAllModulesCommand::TypeName, R"({"Amount":100})", false},
    };
    for (int n = 0; const auto& [name, type, json, isTakenBack] : refusals) {
        const auto* held = player->Player();
        const auto version = player->Version();
        EXPECT_THROW((void)execute("refused " + std::to_string(n++), type, json), Gateway::ServerException) << name;
        EXPECT_EQ(player->Player() == held, isTakenBack) << name;
        PlayerState fresh(id);
        const auto stored = game.GetPlayer(fresh);
        const auto kept = game.GetPlayer(*player);
        EXPECT_EQ(kept.Version, stored.Version) << name;
        EXPECT_EQ(Some(kept.Version), version) << name;
        EXPECT_TRUE(*kept.Snapshot == *stored.Snapshot) << name;
        EXPECT_EQ(*game.WritePlayer(*player).Bytes, AsText(Serializer::PlayerToBytes(*stored.Snapshot))) << name;
    }
    // What follows finds the player as the store holds it, and a repeat of what was answered before is answered alike.
    const auto answered = execute("short definition", Definition, definition(2));
    EXPECT_EQ(answered.VersionAfterExecution, game.Store().StoredVersion(id));
    EXPECT_EQ(answered.VersionAfterExecution.Value(), answered.VersionBeforeExecution.Value() + 1);
    const auto repeat = execute("short definition", Definition, definition(2));
    EXPECT_EQ(repeat, answered);
    PlayerState fresh(id);
    EXPECT_TRUE(*game.GetPlayer(*player).Snapshot == *game.GetPlayer(fresh).Snapshot);
}

TEST(PlayerStoreTest, ChangesOfItemsWalletAndProfileNearTheKeptSizeLeaveTheHeldPlayerAsTheStoreHoldsIt) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    const PlayerId id("near the edge");
    PlayerSnapshot grown;
    std::int64_t grownVersion = 0;
    {
        GameService game(catalog, folder.Path(), /*isDeveloper=*/true);
        const auto player = game.LogIn(id).Player;
        (void)game.Execute(*player, TransactionId("name"), GameModel::ChangeNameCommand("N"));
        // Robots that may be upgraded, the money for it, and modules to fit.
        (void)game.Execute(*player, TransactionId("level"), GameModel::CheatSetMaxLevelCommand());
        for (const auto* currency : {"gold", "silver"}) {
            (void)game.Execute(*player, TransactionId(currency),
                               GameModel::CheatAddCurrencyCommand(currency, 1'000'000));
        }
        (void)game.Execute(*player, TransactionId("modules"), GameModel::CheatAddAllModulesCommand(1));
        const auto stored = game.GetPlayer(*player);
        grown = *stored.Snapshot;
        grownVersion = stored.Version.Value();
    }
    // Beside each, an item that the player lacks.
    std::vector<int> robots{999'999}, modules{999'998};
    for (const auto& item : grown.Inventory.Items) {
        (item.BlueprintId.Value().starts_with("module_") ? modules : robots).push_back(item.Id.Value());
    }
    {
        auto& tokens = grown.PushTokenStorage.Tokens;
        for (const std::size_t length : {200, 20}) {
            while (Serializer::PlayerSize(grown) < GameService::MaxKeptSize - 30 * length) {
                tokens.push_back({{PushTokenType::Firebase, std::to_string(tokens.size()) + std::string(length, 't')}});
            }
        }
        Database database(folder.Path() / "players.sqlite", "SELECT 1");
        // As the last change left it, so that none is replayed over it.
        database.Run("UPDATE snapshots SET data = ?, version = ?", {Serializer::PlayerToBytes(grown), grownVersion});
    }
    GameService game(catalog, folder.Path(), true);
    const auto player = game.LogIn(id).Player;
    const auto execute = [&](const std::string& tx, std::string_view type, const std::string& json) {
        return ExecuteChecked(game, player, tx, type, json);
    };
    const auto room = [&] { return RoomToKeptSize(game, *player); };
    const auto definition = [](std::int64_t idLength) {
        return R"({"BattleDefinition":{"GameId":")" + std::string(std::max<std::int64_t>(idLength, 1), 'g') +
               R"(","GameMode":1,"Opponents":[]}})";
    };
    const auto isAsStored = [&](const std::string& step) {
        PlayerState fresh(id);
        const auto stored = game.GetPlayer(fresh);
        const auto kept = game.GetPlayer(*player);
        EXPECT_EQ(kept.Version, stored.Version) << step;
        EXPECT_TRUE(*kept.Snapshot == *stored.Snapshot) << step;
        EXPECT_EQ(*game.WritePlayer(*player).Bytes, AsText(Serializer::PlayerToBytes(*stored.Snapshot))) << step;
        return !::testing::Test::HasFailure();
    };
    std::int64_t definitionLength = 1;
    (void)execute("first definition", GameModel::UpdateBattleDefinitionCommand::TypeName, definition(1));

    enum Kind { Fill, Definition, Rename, Upgrade, Install, Removal, Kinds };
    std::mt19937 random(20261230);
    const auto draw = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const auto any = [&](const std::vector<int>& items) {
        return items[static_cast<std::size_t>(draw(0, static_cast<int>(items.size()) - 1))];
    };
    // Of each kind: refused at the kept size and taken back, refused so and read again, refused by its handler,
    // answered.
    std::array<std::array<int, 4>, Kinds> outcomes{};
    for (int step = 0; step < 200; ++step) {
        const auto kind = static_cast<Kind>(draw(0, Kinds - 1));
        std::int64_t length = 0;
        std::string_view type;
        std::string json;
        switch (kind) {
            case Fill:
                // Leaves a few bytes to the kept size, fewer than most changes add.
                length = definitionLength + room() - draw(0, 6);
                type = GameModel::UpdateBattleDefinitionCommand::TypeName;
                json = definition(length);
                break;
            case Definition:
                length = definitionLength + draw(-40, 40);
                type = GameModel::UpdateBattleDefinitionCommand::TypeName;
                json = definition(length);
                break;
            case Rename:
                type = GameModel::ChangeNameCommand::TypeName;
                json = R"({"NewName":")" + std::string(static_cast<std::size_t>(draw(1, 40)), char('a' + step % 26)) +
                       R"("})";
                break;
            case Upgrade:
                type = GameModel::UpgradeRobotCommand::TypeName;
                json = R"({"ItemId":)" + std::to_string(any(robots)) + "}";
                break;
            case Install:
            case Removal:
                type = GameModel::InstallModuleCommand::TypeName;
                json = R"({"RobotItemId":)" + std::to_string(any(robots)) + R"(,"ModuleItemId":)" +
                       std::to_string(kind == Install ? any(modules) : -1) + R"(,"SlotIndex":)" +
                       std::to_string(draw(0, 1)) + "}";
                break;
            case Kinds: break;
        }
        const auto name = "step " + std::to_string(step) + ": " + json.substr(0, 80);
        const auto* held = player->Player();
        const auto version = player->Version();
        std::optional<Transaction> answered;
        try {
            answered = execute(name, type, json);
        } catch (const Gateway::ServerException& refused) {
            ASSERT_THAT(refused.what(), ::testing::HasSubstr("too large")) << name;
            ++outcomes[kind][player->Player() == held ? 0 : 1];
            EXPECT_EQ(player->Version(), version) << name;
        } catch (const std::exception&) {
            ++outcomes[kind][2];
        }
        ASSERT_TRUE(isAsStored(name));
        if (answered) {
            ++outcomes[kind][3];
            if (kind == Fill || kind == Definition) {
                definitionLength = std::max<std::int64_t>(length, 1);
            }
            EXPECT_EQ(execute(name, type, json), *answered) << name;
            ASSERT_TRUE(isAsStored(name + ", repeated"));
        }
    }
    // The draws reached each outcome that the rule is about: an upgrade changes a robot and the wallet together.
    for (const auto kind : {Definition, Rename, Upgrade, Removal}) {
        EXPECT_GT(outcomes[kind][0], 0) << kind;
    }
    for (const auto kind : {Rename, Upgrade, Install, Removal}) {
        EXPECT_GT(outcomes[kind][2], 0) << kind;
    }
    for (int kind = 0; kind < Kinds; ++kind) {
        EXPECT_GT(outcomes[kind][3], 0) << kind;
    }
}

TEST(PlayerStoreTest, SaveOverANewerPlayerIsRefusedAndCanBeRepeated) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const auto player = game.LogIn(PlayerId("p")).Player;
    PlayerState stale(PlayerId("p"));
    ASSERT_EQ(game.GetPlayer(stale).Version.Value(), 1);
    game.Execute(*player, TransactionId("first"), GameModel::ChangeNameCommand("A"));

    const auto rename = [&] { return game.Execute(stale, TransactionId("second"), GameModel::ChangeNameCommand("B")); };
    EXPECT_THROW(rename(), OptimisticLockException);
    EXPECT_EQ(rename().VersionAfterExecution.Value(), 3);
}

TEST(PlayerStoreTest, EveryTransactionIsFoundAgainAsThePlayerGrowsAndAfterTheStoreReopens) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // Past the room that the store first gives a player's keys, twice.
    constexpr int Commands = 300;
    const auto idOf = [](int i) { return TransactionId("t" + std::to_string(i)); };
    const auto repeatAll = [&](GameService& game, PlayerState& player, const std::vector<Transaction>& done) {
        const auto version = game.GetPlayer(player).Version;
        for (int i = 0; i < Commands; ++i) {
            EXPECT_EQ(game.Execute(player, idOf(i), GameModel::UpdateBattleProgressCommand("g", 1, 0)), done[i]) << i;
        }
        EXPECT_EQ(game.GetPlayer(player).Version, version);
    };
    std::vector<Transaction> done;
    {
        GameService game(catalog, folder.Path(), false);
        const auto player = game.LogIn(PlayerId("p")).Player;
        for (int i = 0; i < Commands; ++i) {
            done.push_back(game.Execute(*player, idOf(i), GameModel::UpdateBattleProgressCommand("g", 1, i + 1)));
        }
        repeatAll(game, *player, done);
    }
    GameService game(catalog, folder.Path(), false);
    repeatAll(game, *game.LogIn(PlayerId("p")).Player, done);
}

}  // namespace
}  // namespace Korvath::Server
