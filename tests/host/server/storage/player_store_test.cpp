/*
 * Checks what the player store keeps, forgets, repeats and undoes, mostly by driving a GameService
 * over a temporary folder and then looking at the outcome from a second side. That side is a fresh
 * PlayerState, which holds nothing yet and so reads the store, a GameService opened again on the
 * same folder, or a Database opened on players.sqlite. Logins and commands each add a version, so
 * many expectations are exact version numbers counted from a first login at 1. Services are closed
 * by a block's end before the database file is read or rewritten directly. Helpers further down
 * measure database steps and grow a player to the edge of the kept size.
 */
#include <fstream>
#include <random>
#include <set>

#include <gmock/gmock.h>
#include <malloc.h>

#include "backend/serialization/messages.h"
#include "backend/serialization/serializer.h"
#include "game_model/commands/commands.h"
#include "game_model/commands/developer_commands.h"
#include "game_model/player/kvt_profile.h"
#include "gateway/errors.h"
#include "gateway/protocol/envelopes.h"
#include "host/server/catalog/catalog_files.h"
#include "host/server/game/game_service.h"
#include "host/server/local_server.h"
#include "host/server/network/client_session.h"
#include "host/server/support/raw_client.h"
#include "host/server/support/stored_counts.h"
#include "host/server/support/test_client.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

using namespace Backend;
using GameModel::SkirmishGameStatistics;
using Testing::CountIn;
using Testing::NewPlayersKept;

// Logs in through a real server, then lets the block's end stop it before the stored rows are
// read. The id may appear neither in the token that the client holds nor in the hex form of the
// stored hash.
TEST(PlayerStoreTest, ANewPlayersIdTellsNeitherItsTokenNorTheHashUnderWhichTheTokenIsKept) {
    const Testing::TempFolder folder;
    // One token the server issues, and one that a client chose.
    std::vector<std::pair<std::string, PlayerId>> logins;
    {
        const LocalServer server({.DataFolder = folder.Path()});
        for (const std::string chosen : {"", "c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00c0ffee00"}) {
            Testing::TestClient client(server.Port());
            const auto made = std::get<Gateway::AuthResult::Authenticated>(client.TryLogIn(chosen));
            // An empty choice makes the server issue a token, which comes back in the answer; a
            // chosen token is what the client goes on using, so it is the one to look for the id
            // in.
            logins.emplace_back(chosen.empty() ? made.Unused.InstallToken->Value : chosen, made.PlayerId);
        }
    }
    Database database(folder.Path() / "players.sqlite", "SELECT 1");
    for (const auto& [token, id] : logins) {
        EXPECT_EQ(token.find(id.Value()), std::string::npos) << token;
        std::string hash;
        database.Run("SELECT hash FROM install_tokens WHERE player = ?", {id.Value()},
                     [&](const Row& row) { hash = ToHex(row.Blob(0)); });
        // A player without a row in install_tokens would leave the hash empty, and a search in an
        // empty string finds nothing, so the next check would pass without having compared
        // anything.
        ASSERT_FALSE(hash.empty()) << token;
        EXPECT_EQ(hash.find(id.Value()), std::string::npos) << token;
    }
}

// Only players still counted as new are subject to the bound. Three more than the bound come, and
// the second of them renames itself and so leaves the new ones. That leaves two too many, and the
// oldest two still new go: p0 and p2, while p1 between them stays.
TEST(PlayerStoreTest, NewPlayersWhoNeverCameBackAreForgottenPastTheBound) {
    const Testing::TempFolder folder;
    constexpr int Players = PlayerStore::MaxNewPlayers + 3;
    std::vector<std::string> tokens;
    {
        GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
        game.Store().Transact([&] {
            for (int i = 0; i < Players; ++i) {
                const PlayerId id("p" + std::to_string(i));
                // The handle lives for one turn of the loop, so no earlier player still counts as
                // connected when a later login makes room.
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
    // One login for each player, less the logins of the two forgotten, plus p1's rename. A row
    // left behind by either forgotten player would raise the count.
    EXPECT_EQ(transactions, Players - 2 + 1);
}

/// Gives player p0 results as a server of the layout before kept them, each with the whole player, by game.
void KeepResultsWhole(const std::filesystem::path& folder, const std::vector<std::pair<std::string, Bytes>>& results) {
    Database database(folder / "players.sqlite", "SELECT 1");
    // The table's new shape, its rows and the version number are written in one transaction, so
    // the file never holds the older table under the newer number or the other way round.
    database.Transact([&] {
        database.Run("DROP TABLE game_results");
        database.Run(
            "CREATE TABLE game_results (player TEXT, game TEXT, snapshot BLOB NOT NULL, has_scoreline INTEGER NOT "
            "NULL, scoreline BLOB NOT NULL, others BLOB NOT NULL, PRIMARY KEY (player, game))");
        for (const auto& [game, player] : results) {
            database.Run("INSERT INTO game_results VALUES ('p0', ?, ?, 0, x'', x'')", {game, player});
        }
        // SQLite keeps this number in the file for the application's own use. It has to go back
        // together with the table, since the rows now have the older shape.
        database.Run("PRAGMA user_version = 6");
    });
}

// Forgetting has to reach results too, including one whose game was never issued and which arrived
// by way of an older layout. With a bound of 2, p0 is the oldest of three new players once p1 and
// p2 have come.
TEST(PlayerStoreTest, ANewPlayerForgottenTakesItsResultsWithIt) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    constexpr int MaxNew = 2;
    PlayerSnapshot player;
    {
        GameService game(catalog, folder.Path(), false, MaxNew);
        player = *game.GetPlayer(*game.LogIn(PlayerId("p0")).Player).Snapshot;
        (void)game.Store().IssueInstallToken(PlayerId("p0"));
    }
    // Opens the file anew for each count, and is called only where no GameService of this test is
    // alive, so it sees what was left on disk.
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
        // Opened and closed without a login, so that whatever happens to the older table happens
        // in the opening alone, before the bound has any reason to forget p0.
        GameService opened(catalog, folder.Path(), false, MaxNew);
    }
    // Without this, a result lost in the opening would make the final count of 0 look like a
    // successful forgetting.
    ASSERT_EQ(count("SELECT count(*) FROM game_results WHERE player = 'p0'"), 1);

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
}

// The kept result must win over the open game. If finishing looked at the open game first, the
// same win would be rewarded a second time and the answer would differ from the first.
TEST(PlayerStoreTest, AResultKeptAlreadyIsAnsweredAsItWasKeptEvenOfAGameLeftOpenBesideIt) {
    const Testing::TempFolder folder;
    std::optional<GameService> game;
    const auto open = [&] {
        // Each call replaces the service with one newly opened on the folder, so the player it
        // returns comes from what was stored.
        game.emplace(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
        return game->LogIn(PlayerId("p")).Player;
    };
    auto player = open();
    const auto found = game->FindGame(*player, GameModel::GameMode::Skirmish);
    const auto won = std::make_shared<SkirmishGameStatistics>(1, true);
    const auto first = game->FinishGame(*player, found.Id, won);
    // A first result that rewarded nothing could not be told from a repeat that changes nothing,
    // so the comparison below needs events here.
    ASSERT_THAT(first.Transaction.Events, testing::Not(testing::IsEmpty()));
    player.reset();
    game.reset();
    {
        Database database(folder / "players.sqlite", "SELECT 1");
        // Writes the finished game back as an open one, beside its kept result, which is the state
        // the test is about. The assertion on IsGameOpen then confirms that the reopened store
        // really sees it that way.
        database.Run("INSERT INTO open_games VALUES ('p', ?, ?)",
                     {found.Id.Value(), static_cast<std::int64_t>(GameModel::GameMode::Skirmish)});
    }
    player = open();
    ASSERT_TRUE(game->Store().IsGameOpen(PlayerId("p"), found.Id));
    const auto again = game->FinishGame(*player, found.Id, won);
    EXPECT_EQ(again.Transaction, first.Transaction);
    EXPECT_EQ(Serializer::PlayerToBytes(again.Snapshot), Serializer::PlayerToBytes(first.Snapshot));
}

// This is about a new transaction with an old effect, not about a repeated id. A squad equal to
// the stored one must yield no events, whether it is compared with the player still in memory or
// with one read back, whose numbers may have another width.
TEST(PlayerStoreTest, ACommandSentAgainChangesNothingWhetherOrNotThePlayerWasReadAgainFromTheStore) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const PlayerId id("p");
    const auto player = game.LogIn(id).Player;
    // A squad is a list of whole numbers, which the store gives back at its own width.
    const auto sendSquad = [&](const std::string& transaction) {
        // Each call brings a new transaction id, so the command is really carried out and compared
        // with the player, not answered from a kept transaction.
        return game.Execute(*player, TransactionId(transaction),
                            GameModel::UpdateBattleFormationCommand(1, {-1, 1, -1}, {0, 4, 5}));
    };
    ASSERT_FALSE(sendSquad("first").Events.empty());
    PlayerState fresh(id);
    // The handle's player is the one the command changed in memory, while the fresh state has to
    // read the store. Their equality shows that the difference in number width does not count as a
    // difference in value.
    EXPECT_TRUE(*game.GetPlayer(*player).Snapshot == *game.GetPlayer(fresh).Snapshot);

    const auto held = sendSquad("again");
    // Drops the player held in memory, so the next command has to read it from the store first.
    player->DetachPlayer();
    const auto readAgain = sendSquad("once more");
    EXPECT_TRUE(held.Events.empty());
    EXPECT_TRUE(readAgain.Events.empty());
    EXPECT_EQ(readAgain.VersionAfterExecution, held.VersionAfterExecution);
}

// Measures the heap while eight players of some 2,000 items stay connected and only two may be
// held. It then shows that those let go of lose nothing: their repeats are answered as before and
// their next changes land on the stored state.
TEST(PlayerStoreTest, ConnectedPlayersPastTheCountHeldInMemoryLetGoOfItAndAreReadAgainAsStored) {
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
        // The cheat command that fills the inventories is meant for a developer's service; the
        // service measured below is opened again without that setting.
        GameService game(catalog, folder.Path(), /*isDeveloper=*/true);
        for (int i = 0; i < Players; ++i) {
            const auto player = game.LogIn(idOf(i)).Player;
            // Some 2,000 small items each, as many games would bring.
            while (game.GetPlayer(*player).Snapshot->Inventory.Items.size() < 2'000) {
                (void)game.Execute(*player, TransactionId::Generate(), GameModel::CheatAddAllModulesCommand(20));
            }
        }
    }
    // Room for two such players, where eight stay connected, which take less than 4 MiB.
    constexpr std::size_t InMemory = 2;
    constexpr std::size_t Bound = 4 * 1024 * 1024;
    GameService game(catalog, folder.Path(), false, PlayerStore::MaxNewPlayers, InMemory);
    // What the server makes once, at its first login, and what the database keeps of its pages, are not the players'.
    (void)game.LogIn(PlayerId("first"));
    // Reads every player once through a state that ends with the turn, so that the database's page
    // cache has grown before the heap is measured and is not counted as the players' memory.
    for (int i = 0; i < Players; ++i) {
        PlayerState read(idOf(i));
        (void)game.GetPlayer(read);
    }
    // As a connection serves them: each request inside the work that keeps what it stores.
    const auto serve = [&](PlayerHandle& player, const std::function<void()>& work) { game.Atomically(work, player); };
    // The bytes in use by the C library's allocator. The handles and the kept renames are made
    // after this point, so they count toward the bound as well.
    const auto before = mallinfo2().uordblks;
    std::vector<PlayerHandle> connected(Players);
    std::vector<Transaction> renames;
    for (int i = 0; i < Players; ++i) {
        // The handle is still empty when the work begins and is filled in by the login inside it.
        serve(connected[i], [&] { connected[i] = game.LogIn(idOf(i)).Player; });
        serve(connected[i], [&] {
            renames.push_back(game.Execute(*connected[i], TransactionId("rename"),
                                           GameModel::ChangeNameCommand("Name" + std::to_string(i))));
        });
        // Checked after each player, not just at the end, so the count may not pass two even for
        // the length of one connection's turn.
        EXPECT_LE(game.PlayersInMemory(), InMemory) << i;
    }
    const auto takes = mallinfo2().uordblks - before;
    EXPECT_LE(takes, Bound);

    // Those served longest ago hold nothing in memory until their next request, which reads them as they are stored.
    EXPECT_EQ(connected.front()->Player(), nullptr);
    EXPECT_NE(connected.back()->Player(), nullptr);
    for (int i = 0; i < Players; ++i) {
        Transaction repeat = renames[i];
        serve(connected[i], [&] {
            // The old id with another name. The answer must be the first rename's transaction,
            // found although the player may have left memory, and the name Other must never be
            // applied.
            repeat = game.Execute(*connected[i], TransactionId("rename"), GameModel::ChangeNameCommand("Other"));
        });
        EXPECT_EQ(repeat, renames[i]) << i;
        serve(connected[i], [&] {
            (void)game.Execute(*connected[i], TransactionId("again"),
                               GameModel::ChangeNameCommand("Again" + std::to_string(i)));
        });
        PlayerState stored(idOf(i));
        // The stored player, read through a state of its own, is the yardstick for the connected
        // one in both version and value.
        const auto [snapshot, version] = game.GetPlayer(stored);
        EXPECT_EQ(game.GetPlayer(*connected[i]).Version, version) << i;
        EXPECT_TRUE(*game.GetPlayer(*connected[i]).Snapshot == *snapshot) << i;
        EXPECT_EQ(GameModel::KvtProfile(ProfileUnion(snapshot->Profile)).Name(), "Again" + std::to_string(i));
        EXPECT_LE(game.PlayersInMemory(), InMemory) << i;
    }
}

// A random walk of 400 steps over logins, commands, repeats, undone work, newcomers and restarts,
// compared with the store at every login. A player may stay in memory after its last connection is
// gone, and this looks for any order of steps that leaves such a copy different from the stored
// one. The generator's fixed seed makes a failing walk repeatable.
TEST(PlayerStoreTest, APlayerHeldAfterItsConnectionsHaveGoneIsWhatTheStoreHoldsWhateverCameBefore) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // Past two new players, those not connected are forgotten, held or not.
    constexpr int Bound = 2;
    auto game = std::make_unique<GameService>(catalog, folder.Path(), /*isDeveloper=*/true, Bound);
    using namespace GameModel;
    // The step's number picks the command and also its arguments, so a number alone is enough to
    // build the same command again. Number 8 gives 8 % 7 = 1, which is the currency command, and
    // as 8 is even it adds 1008 gold.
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
    // Goes by the id's prefix alone, so the names in the list above decide who is given a token
    // and left new, and who runs a command at the start.
    const auto isNew = [&](const PlayerId& id) { return id.Value().starts_with("new"); };
    std::map<PlayerId, PlayerHandle> connected;
    std::map<PlayerId, std::vector<int>> sent;
    std::mt19937 random(7);
    int logins = 0, held = 0, strangers = 0;
    const auto logIn = [&](const PlayerId& id, const ProfileAttributes& attributes = {}) {
        // Read before the login, since afterwards nothing here would tell whether the player had a
        // connection when it came.
        const bool wasConnected = connected.contains(id);
        auto login = game->LogIn(id, {}, attributes);
        // Whatever the login was made of, its player is the one the store now gives anyone who reads it.
        PlayerState fresh(id);
        const auto stored = game->GetPlayer(fresh);
        EXPECT_TRUE(*stored.Snapshot == login.Result.Player) << logins;
        EXPECT_EQ(stored.Version, login.Result.Transaction.VersionAfterExecution) << logins;
        // Value equality is not enough: the login also hands out the player already serialized,
        // and those bytes must be the ones that the stored player gives.
        EXPECT_TRUE(std::ranges::equal(Serializer::PlayerToBytes(*stored.Snapshot), AsBytes(login.PlayerBytes)))
            << logins;
        ++logins;
        held += wasConnected ? 0 : 1;
        return login;
    };
    for (const auto& id : ids) {
        const auto login = logIn(id);
        // The players who are to stay change something at once, which takes them out of the new
        // ones. The other two only receive a token and can be forgotten whenever they are not
        // connected.
        isNew(id) ? (void)game->IssueInstallToken(id)
                  : (void)game->Execute(*login.Player, TransactionId("stays"), ChangeNameCommand("Stays"));
    }
    for (int n = 0; n < 400; ++n) {
        const auto& id = ids[random() % ids.size()];
        // Nine equally likely draws. Logging in has three of them, counting the default, and
        // commands have two, so most steps either change a player or compare it.
        switch (random() % 9) {
            case 0:
            case 1: {
                // Logging in, now and then with a locale or a device token, and staying connected or not.
                const auto kind = random() % 4;
                // Of the four kinds, 1 brings one of three device tokens and 2 one of two locales,
                // while 0 and 3 bring nothing. The small choice makes the same value come back
                // often, so logins that change an attribute mix with logins that do not.
                const ProfileAttributes attributes{
                    .PushToken = kind == 1
                                     ? Some(PushTokenId{.DeviceRegistrationToken = "device" + std::to_string(n % 3)})
                                     : None,
                    .Locale = kind == 2 ? Some(Locale(n % 2 == 0 ? "en" : "de")) : None};
                auto login = logIn(id, attributes);
                // Otherwise the handle ends with the login, and the player is left with whatever
                // connection it had before, if any.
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
                // About one in three, once the player has sent something. The number is noted
                // before the command runs, so commands that were refused are sent again as well.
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
                            // A transaction without events changed nothing, so there is no new
                            // player whose size or form would need the check.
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
                                     // The login has already taken effect in memory when the
                                     // exception leaves the work, so undoing only the database
                                     // would leave a held player one version ahead. A later login
                                     // would then show the difference.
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
                    // The old service must be gone first. In the assignment alone, the new one
                    // would be built on the folder while the old one still had it open. The
                    // handles are let go of before that.
                    game.reset();
                    game = std::make_unique<GameService>(catalog, folder.Path(), true, Bound);
                }
                break;
            default: (void)logIn(id); break;
        }
    }
    // Guards the walk itself: if few logins found their player without a connection, the
    // comparisons would say little about players held after their connections have gone.
    EXPECT_GT(held, 100);
}

// Four players each do one thing before a restart, and eight strangers then press on a bound of 4.
// Logging in again does not count as having played, so that player goes with the first four
// strangers. A rename on either side of the restart keeps a player, and so does an open game, even
// for a player listed among the new ones.
TEST(PlayerStoreTest, LoggingInAgainLeavesAPlayerNewToBeForgottenWhileARenameOrAGameKeepsItAlsoAfterARestart) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    constexpr int Bound = 4;
    std::map<std::string, std::string> tokens;
    // Logs the player in and issues its token, noted under its name so that the checks can look
    // each one up later. Callers that log the result in once more give the player a second login,
    // which must not save it.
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
        // Eight strangers against a bound of 4 leave stranger4 to stranger7; the four before them
        // must make way, as must the older player who only logged in again.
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
    // The four strangers kept, plus the one who renamed, the one who came back and the one who
    // plays: seven snapshots. A snapshot left behind by a forgotten player would show here.
    EXPECT_EQ(CountIn(folder.Path(), "SELECT count(*) FROM snapshots"), Bound + 3);
}

// Each login stamps the player with a new time. If that did not take a version of its own, two
// different players could carry the same version number.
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
        // The logins follow one another without a pause, and still no two neighbours may carry the
        // same time.
        EXPECT_NE(logins[i].Result.Player.Profile.LastLogin, logins[i - 1].Result.Player.Profile.LastLogin) << i;
        EXPECT_EQ(logins[i].Result.Transaction.VersionAfterExecution.Value(),
                  logins[i - 1].Result.Transaction.VersionAfterExecution.Value() + 1)
            << i;
    }
    // Opened again to show that the last login's player and version were stored, not just
    // answered.
    GameService game(catalog, folder.Path(), false);
    PlayerState fresh(id);
    const auto loaded = game.GetPlayer(fresh);
    EXPECT_EQ(*loaded.Snapshot, logins.back().Result.Player);
    EXPECT_EQ(loaded.Version, logins.back().Result.Transaction.VersionAfterExecution);
}

// Connected players are exempt from the bound of 10 even when 300 of them exceed it by far. That
// must not switch the bound off for those who are not connected, nor leave the surplus in place
// once the connections end.
TEST(PlayerStoreTest, BesideManyConnectedNewPlayersALoginForgetsNoneOfThemAndStillBoundsTheOthers) {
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
            // Keeping the handle is what keeps the player connected. In the other case it ends
            // with this call, and the player may be forgotten from then on.
            if (staysConnected) {
                connected.push_back(std::move(player));
                connectedTokens.push_back(tokens.back());
            }
        };
        for (int i = 0; i < 300; ++i) {
            comes(true);
        }
        // Beside them, those who come and go are still bounded: all but the last few are forgotten.
        const auto idleFrom = tokens.size();
        for (int i = 0; i < 100; ++i) {
            comes(false);
        }
        const auto idleKept = std::count_if(
            tokens.begin() + static_cast<std::ptrdiff_t>(idleFrom), tokens.end(),
            [&](const auto& token) { return static_cast<bool>(game.Store().FindPlayerByInstallToken(token)); });
        // Looser than the bound of 10, since the exact number kept beside so many connected
        // players is not the point. What matters is that most of the 100 have gone.
        EXPECT_LE(idleKept, 20);
        for (const auto& token : connectedTokens) {
            EXPECT_TRUE(game.Store().FindPlayerByInstallToken(token)) << token;
        }

        // Once they have left, the logins that come make room again, the oldest first.
        connected.clear();
        // At least 360 new players, the 300 and these 60, must come down to 10. One forgotten for
        // each newcomer would leave some 300 behind, so a login has to clear more than its own
        // place.
        for (int i = 0; i < 60; ++i) {
            comes(false);
        }
        EXPECT_FALSE(game.Store().FindPlayerByInstallToken(tokens.front()));
        EXPECT_TRUE(game.Store().FindPlayerByInstallToken(tokens.back()));
    }
    EXPECT_EQ(NewPlayersKept(folder.Path()), Bound);
}

// An open game keeps a player from being forgotten, so strangers who each leave one pile up past
// the bound. The newcomer must still get in and keep its token, at a cost that does not grow with
// their number, and each stranger's token and game must still be there at the end.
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
        // The number of strangers so far makes the two newcomers different players.
        const PlayerId id("newcomer" + std::to_string(strangers.size()));
        const auto steps = game.Store().Steps();
        const auto newcomer = game.LogIn(id).Player;
        const auto token = game.IssueInstallToken(id);
        // Taken before the checks and before the newcomer's own game is found, so it covers the
        // login and the token alone.
        const auto spent = game.Store().Steps() - steps;
        EXPECT_EQ(game.Store().FindPlayerByInstallToken(token), Some(id));
        EXPECT_TRUE(game.Store().IsGameOpen(id, game.FindGame(*newcomer, GameModel::GameMode::Skirmish).Id));
        return spent;
    };
    strangersCome(PlayerStore::MaxNewPlayers);
    const auto first = newcomerComes();
    strangersCome(PlayerStore::MaxNewPlayers);
    // With twice as many strangers the login may take a few steps more, as a deeper index costs,
    // but not a step for each of them.
    EXPECT_LE(newcomerComes(), first + 20);
    for (int i = 0; const auto& [token, open] : strangers) {
        const PlayerId id("stranger" + std::to_string(i++));
        EXPECT_EQ(game.Store().FindPlayerByInstallToken(token), Some(id));
        EXPECT_TRUE(game.Store().IsGameOpen(id, open));
    }
}

// Two players interleave their commands under the same transaction ids, so the changes of one lie
// between those of the other. After a restart each must load with its own changes, and an old id
// must find its own player's answer.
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
        // Kept from memory before the service closes, as the yardstick for what the reopened store
        // loads.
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
    // The latest id and then the oldest, both with a progress that was never sent. Getting the
    // first answers back shows that the ids are recognised on either side of a snapshot and that
    // the new argument is ignored.
    EXPECT_EQ(game.Execute(one, idOf(Turns - 1), progress(0)), first.back());
    EXPECT_EQ(game.Execute(one, idOf(0), progress(0)), first.front());
}

/// The database's work for one honest player, after a restart and after a stranger's refused request, beside `others`
/// players who have each stored a few transactions.
struct HonestWork {
    // Steps spent on reading the honest player for the first time after the store was opened
    // again.
    std::int64_t Load;
    // Steps spent on that player's next command, sent just after a stranger's request was refused.
    // If the refusal dropped what is held of others, reading the player again would show up here.
    std::int64_t CommandAfterRefusal;
};

// Builds the stored players in one service, then measures in a second one, which begins with
// nothing in memory. The count depends on work done and not on time, so runs with different
// numbers of others can be compared.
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
    // Gives the steps since the last call and moves the mark to now. No work is done between the
    // two reads of the counter, so the order in which they are evaluated makes no difference.
    const auto spent = [&] { return game.Store().Steps() - std::exchange(steps, game.Store().Steps()); };
    // The login and the first command make version 2. The check also makes sure that the measured
    // load really read the player.
    EXPECT_EQ(game.GetPlayer(honest).Version.Value(), 2);
    const auto load = spent();

    const auto stranger = OpenClientSession(game);
    Gateway::Dto::Request request;
    request.mutable_get_player();
    Gateway::Dto::ServerToClient answer;
    Serializer::ParseInto(answer, stranger.Answer(Gateway::EncodeRequest(RequestId("sneak"), request, false)));
    // The session never logged in, so asking for a player is refused. The steps this took are
    // dropped by the call after it, so that they do not count toward the command.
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

// Tells the two kinds of failure apart by what the next read costs. A command refused before any
// event must leave the player in memory, so the read costs the same as before; work that fails
// after its change must drop the player, so the read goes to the store.
TEST(PlayerStoreTest, ACommandRefusedBeforeItChangesAnythingLeavesThePlayerInMemoryAndOneThatFailsAfterHasItReadAgain) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const auto session = OpenClientSession(game);
    int asked = 0;
    // Numbers each request, and the same counter gives the commands their transaction ids. Each
    // request raises it, so no two commands share an id.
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
    // The player is in memory after the rename, so these steps are the cost of a read that needs
    // no loading, the measure for both cases below.
    const auto [player, cached] = asked_for();

    // No such robot: refused before any event.
    ASSERT_TRUE(command(GameModel::UpgradeRobotCommand::TypeName, R"({"ItemId":999999})").has_error());
    const auto [again, steps] = asked_for();
    EXPECT_TRUE(again == player);
    // The same cost to the step: had the refusal thrown the player out of memory, loading it again
    // would have added to the count.
    EXPECT_EQ(steps, cached);

    // A change whose answer fails once it is made: it is undone, and so is what the player held in memory.
    const auto connected = game.LogIn(id).Player;
    // Asked for again, because the login just made is a change of its own and the earlier answer
    // no longer holds.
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
    // The margin separates loading the player from the small cost of a read that finds it in
    // memory.
    EXPECT_GT(read, cached + 5);
    PlayerState fresh(id);
    EXPECT_EQ(GameModel::KvtProfile(ProfileUnion(game.GetPlayer(fresh).Snapshot->Profile)).Name(), "Kept");
}

// Undone work must leave no trace in the database, in the player held in memory or among the
// remembered transaction ids. The version numbers tell: a leftover of any kind would raise them or
// answer the retry with the lost transaction.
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
    // The id of the undone rename is used again with another name. It must be carried out as new
    // and take version 2, the number the lost rename had held.
    EXPECT_EQ(game.Execute(*player, TransactionId("rename"), GameModel::ChangeNameCommand("Kept"))
                  .VersionAfterExecution.Value(),
              2);

    // A part that fails and is let go, and then the whole: each rollback forgets what it undid, of every player.
    const auto other = game.LogIn(PlayerId("q")).Player;
    // The one text serves as both transaction id and new name, so each call is a distinct change.
    const auto rename = [&](const PlayerHandle& who, const char* id) {
        return game.Execute(*who, TransactionId(id), GameModel::ChangeNameCommand(id)).VersionAfterExecution.Value();
    };
    EXPECT_THROW(game.Atomically(
                     [&] {
                         rename(other, "before-part");
                         // The inner failure is caught here, so the outer work goes on with its
                         // own change still in place and then fails by itself. The two involve
                         // different players, and both must end up as they were.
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
    // This player had only its login, so with the first rename undone the next is version 2. The
    // other player stood at 2 after the name Kept and so comes to 3; a remembered inner rename
    // would have made it more.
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
            // The check needs the changed player and so comes after the command, still inside the
            // work: when it throws, the change is undone with it and the caller gets the
            // exception, not the transaction.
            if (!done->Events.empty()) {
                game.RequireLoadable(*player, *done);
            }
        },
        player);
    return *done;
}

std::int64_t RoomToKeptSize(GameService& game, PlayerState& player) {
    // Both sizes are made signed before the subtraction, so a player over the limit gives a
    // negative room and not a huge one.
    return static_cast<std::int64_t>(GameService::MaxKeptSize) -
           static_cast<std::int64_t>(Serializer::PlayerSize(*game.GetPlayer(player).Snapshot));
}

/// A player stored grown to within a few bytes of the kept size, as logins that bring device tokens grow a player, and
/// logged in again.
struct NearTheKeptSize {
    /// With its version, when given, so that no change is replayed over it.
    NearTheKeptSize(const std::filesystem::path& folder, GameModel::KvtCatalogPtr catalog, const PlayerId& id,
                    PlayerSnapshot grown, std::optional<std::int64_t> version = std::nullopt)
        : Id(id),
          Game(std::move(catalog), Store(folder, std::move(grown), version), /*isDeveloper=*/true),
          Player(Game.LogIn(id).Player) {}

    Transaction Execute(const std::string& tx, std::string_view type, const std::string& json) {
        return ExecuteChecked(Game, Player, tx, type, json);
    }

    std::int64_t Room() { return RoomToKeptSize(Game, *Player); }

    /// Whether the player in memory is the one that the store holds, in version, value and bytes.
    bool IsAsStored(const std::string& step) {
        // An empty state of the same id reads the store, while the handle may answer from memory.
        // Comparing the written bytes as well catches a prepared copy that has fallen behind a
        // player whose value is right.
        PlayerState fresh(Id);
        const auto stored = Game.GetPlayer(fresh);
        const auto kept = Game.GetPlayer(*Player);
        EXPECT_EQ(kept.Version, stored.Version) << step;
        EXPECT_TRUE(*kept.Snapshot == *stored.Snapshot) << step;
        EXPECT_EQ(*Game.WritePlayer(*Player).Bytes, AsText(Serializer::PlayerToBytes(*stored.Snapshot))) << step;
        // Asks whether the current test has failed anywhere so far, so an earlier failure also
        // gives false, not just one of the three checks above.
        return !::testing::Test::HasFailure();
    }

    /// A battle definition whose game id is that long, one byte at least.
    static std::string Definition(std::int64_t idLength) {
        // A length of zero or less is raised to 1, so callers may compute a length that goes below
        // the range and still get a definition with an id.
        return R"({"BattleDefinition":{"GameId":")" + std::string(std::max<std::int64_t>(idLength, 1), 'g') +
               R"(","GameMode":1,"Opponents":[]}})";
    }

    // The members are initialised in the order they stand here, whatever the constructor's list
    // says. Game comes before Player because the login goes through it, and at the end Player's
    // handle is let go of before the service.
    const PlayerId Id;
    GameService Game;
    const PlayerHandle Player;

private:
    // Runs while Game's arguments are being made, so the snapshot is rewritten before the service
    // opens the folder; returning the folder is what lets it stand there.
    static const std::filesystem::path& Store(const std::filesystem::path& folder, PlayerSnapshot player,
                                              std::optional<std::int64_t> version) {
        auto& tokens = player.PushTokenStorage.Tokens;
        // First long tokens, then short ones, each until 30 times that length remains. The long
        // ones stop some 6,000 bytes below the kept size and the short ones some 600 below, so the
        // player comes close without passing it. The leading number keeps the tokens distinct.
        for (const std::size_t length : {200, 20}) {
            while (Serializer::PlayerSize(player) < GameService::MaxKeptSize - 30 * length) {
                tokens.push_back({{PushTokenType::Firebase, std::to_string(tokens.size()) + std::string(length, 't')}});
            }
        }
        Database database(folder / "players.sqlite", "SELECT 1");
        // Neither update names a player, so every snapshot in the folder is overwritten. The
        // folder must therefore hold one player only, as it does in both tests that use this.
        if (version) {
            database.Run("UPDATE snapshots SET data = ?, version = ?", {Serializer::PlayerToBytes(player), *version});
        } else {
            database.Run("UPDATE snapshots SET data = ?", {Serializer::PlayerToBytes(player)});
        }
        return folder;
    }
};

}  // namespace

// The player is brought to within 30 bytes of the kept size, and three kinds of change then try to
// pass it. Each takes effect in memory before it is refused, so what is checked is that the
// refusal takes it back there as well as in the store.
TEST(PlayerStoreTest, AChangeRefusedAtTheKeptSizeLeavesThePlayerInMemoryAsTheStoreHoldsIt) {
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
    NearTheKeptSize edge(folder.Path(), catalog, id, grown);
    const std::string_view Definition = GameModel::UpdateBattleDefinitionCommand::TypeName;
    const std::string_view Rename = GameModel::ChangeNameCommand::TypeName;
    // A definition that leaves fewer bytes to the kept size than a longest name adds.
    (void)edge.Execute("first definition", Definition, NearTheKeptSize::Definition(1));
    // The id grows from 1 byte to this length. With a room of 310 it becomes 300 long, so the
    // player grows by about 299 and some 10 bytes remain, less what a longer length field takes.
    const auto length = edge.Room() - 10;
    // The filled player should have left only a few hundred bytes. A much larger room would mean
    // that the filling stopped early.
    ASSERT_LT(length, 1'000);
    (void)edge.Execute("filling definition", Definition, NearTheKeptSize::Definition(length));
    ASSERT_GE(edge.Room(), 0);
    // At most 29 bytes may be left, because the refusals rely on it: the longer definition adds 40
    // bytes, and a name of 32 letters in place of N adds 31.
    ASSERT_LT(edge.Room(), 30);

    // Each grows the player past the kept size after its change, and so is refused.
    const struct {
        std::string Name;
        std::string_view Type;
        std::string Json;
    } refusals[] = {
        {"a longer definition", Definition, NearTheKeptSize::Definition(length + 40)},
        {"a longer name after it", Rename, R"({"NewName":")" + std::string(32, 'n') + R"("})"},
        {"new modules", GameModel::CheatAddAllModulesCommand::TypeName, R"({"Amount":100})"},
    };
    for (int n = 0; const auto& [name, type, json] : refusals) {
        const auto version = edge.Player->Version();
        EXPECT_THROW((void)edge.Execute("refused " + std::to_string(n++), type, json), Gateway::ServerException)
            << name;
        EXPECT_TRUE(edge.IsAsStored(name));
        // A refused change takes no version, so the number stands where it was before the attempt.
        EXPECT_EQ(Some(edge.Game.GetPlayer(*edge.Player).Version), version) << name;
    }
    // What follows finds the player as the store holds it, and a repeat of what was answered before is answered alike.
    const auto answered = edge.Execute("short definition", Definition, NearTheKeptSize::Definition(2));
    EXPECT_EQ(answered.VersionAfterExecution, edge.Game.Store().StoredVersion(id));
    // The three refusals before it left no gap: this change starts from the stored version and
    // takes the very next one.
    EXPECT_EQ(answered.VersionAfterExecution.Value(), answered.VersionBeforeExecution.Value() + 1);
    const auto repeat = edge.Execute("short definition", Definition, NearTheKeptSize::Definition(2));
    EXPECT_EQ(repeat, answered);
    PlayerState fresh(id);
    EXPECT_TRUE(*edge.Game.GetPlayer(*edge.Player).Snapshot == *edge.Game.GetPlayer(fresh).Snapshot);
}

// Two hundred random changes at the edge of the kept size, each compared with the store whether it
// is answered, refused for its size or refused by its handler. They touch items, wallet and
// profile, alone and together, so a refusal that restores just one part of the player in memory
// would be noticed.
TEST(PlayerStoreTest, ChangesOfItemsWalletAndProfileNearTheKeptSizeLeaveThePlayerInMemoryAsTheStoreHoldsIt) {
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
        // The snapshot is stored with this version because currency and modules are added up:
        // changes replayed over a player that already contains them would count twice.
        grownVersion = stored.Version.Value();
    }
    // Beside each, an item that the player lacks.
    std::vector<int> robots{999'999}, modules{999'998};
    // Whatever is not a module by its blueprint's prefix goes with the robots, so that list may
    // hold other items too. The made-up number at the front of each gives the handlers something
    // to refuse.
    for (const auto& item : grown.Inventory.Items) {
        (item.BlueprintId.Value().starts_with("module_") ? modules : robots).push_back(item.Id.Value());
    }
    NearTheKeptSize edge(folder.Path(), catalog, id, grown, grownVersion);
    // The length of the game id now stored, from which the next definition's length is worked out.
    // It moves only when a definition has been answered.
    std::int64_t definitionLength = 1;
    (void)edge.Execute("first definition", GameModel::UpdateBattleDefinitionCommand::TypeName,
                       NearTheKeptSize::Definition(1));

    // The last name is no kind of change but their number; it bounds the draw and sizes the table
    // of outcomes.
    enum Kind { Fill, Definition, Rename, Upgrade, Install, Removal, Kinds };
    std::mt19937 random(20261230);
    const auto draw = [&](int low, int high) { return std::uniform_int_distribution(low, high)(random); };
    const auto any = [&](const std::vector<int>& items) {
        return items[static_cast<std::size_t>(draw(0, static_cast<int>(items.size()) - 1))];
    };
    // Of each kind: refused at the kept size, refused by its handler, answered.
    std::array<std::array<int, 3>, Kinds> outcomes{};
    for (int step = 0; step < 200; ++step) {
        const auto kind = static_cast<Kind>(draw(0, Kinds - 1));
        std::int64_t length = 0;
        std::string_view type;
        std::string json;
        switch (kind) {
            // With an id of 300 bytes stored, 50 bytes of room and a draw of 4, the new id is 300
            // + 50 - 4 = 346 long and about 4 bytes remain. This keeps the player at the edge,
            // where later draws are likely to be refused for size.
            case Fill:
                // Leaves a few bytes to the kept size, fewer than most changes add.
                length = definitionLength + edge.Room() - draw(0, 6);
                type = GameModel::UpdateBattleDefinitionCommand::TypeName;
                json = NearTheKeptSize::Definition(length);
                break;
            case Definition:
                // Up to 40 bytes shorter or longer than the stored id, so it may free room as well
                // as ask for more than there is.
                length = definitionLength + draw(-40, 40);
                type = GameModel::UpdateBattleDefinitionCommand::TypeName;
                json = NearTheKeptSize::Definition(length);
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
                // Both kinds are the same command: a removal names -1 where an installation names
                // a module.
                type = GameModel::InstallModuleCommand::TypeName;
                json = R"({"RobotItemId":)" + std::to_string(any(robots)) + R"(,"ModuleItemId":)" +
                       std::to_string(kind == Install ? any(modules) : -1) + R"(,"SlotIndex":)" +
                       std::to_string(draw(0, 1)) + "}";
                break;
            // Never drawn, as the draw ends one before it; it is here so that the switch names
            // each enumerator.
            case Kinds: break;
        }
        // The step's number makes this unique, and it serves both as the transaction id and as the
        // label of a failure.
        const auto name = "step " + std::to_string(step) + ": " + json.substr(0, 80);
        const auto version = edge.Player->Version();
        std::optional<Transaction> answered;
        try {
            answered = edge.Execute(name, type, json);
        } catch (const Gateway::ServerException& refused) {
            ASSERT_THAT(refused.what(), ::testing::HasSubstr("too large")) << name;
            ++outcomes[kind][0];
            EXPECT_EQ(edge.Game.GetPlayer(*edge.Player).Version, *version) << name;
        } catch (const std::exception&) {
            ++outcomes[kind][1];
        }
        // Checked after each step whatever its outcome, so a difference is reported at the change
        // that caused it and not many steps later.
        ASSERT_TRUE(edge.IsAsStored(name));
        if (answered) {
            ++outcomes[kind][2];
            // Raised to 1 in the same way as the definition itself, so the noted length stays that
            // of the id really stored.
            if (kind == Fill || kind == Definition) {
                definitionLength = std::max<std::int64_t>(length, 1);
            }
            // The answered command is sent again under its id and must give the same transaction,
            // and the check after it shows that the repeat changed neither memory nor store.
            EXPECT_EQ(edge.Execute(name, type, json), *answered) << name;
            ASSERT_TRUE(edge.IsAsStored(name + ", repeated"));
        }
    }
    // The draws reached each outcome that the rule is about: an upgrade changes a robot and the wallet together.
    for (const auto kind : {Definition, Rename, Upgrade, Removal}) {
        // Without these counts the walk could pass while hardly ever meeting the limit. The three
        // loops make sure that the listed kinds were refused for size, that others were refused by
        // their handlers, and that each kind was answered at least once.
        EXPECT_GT(outcomes[kind][0], 0) << kind;
    }
    for (const auto kind : {Rename, Upgrade, Install, Removal}) {
        EXPECT_GT(outcomes[kind][1], 0) << kind;
    }
    for (int kind = 0; kind < Kinds; ++kind) {
        EXPECT_GT(outcomes[kind][2], 0) << kind;
    }
}

// Two states of one player stand for two holders that do not know of each other. The stale one
// must not overwrite the newer player, and its failed attempt must not leave it stuck on the old
// version.
TEST(PlayerStoreTest, SaveOverANewerPlayerIsRefusedAndCanBeRepeated) {
    const Testing::TempFolder folder;
    GameService game(CatalogFiles::Load(CatalogFiles::StarterFolder()), folder.Path(), false);
    const auto player = game.LogIn(PlayerId("p")).Player;
    PlayerState stale(PlayerId("p"));
    ASSERT_EQ(game.GetPlayer(stale).Version.Value(), 1);
    // Moves the stored player to version 2 while the other state still holds version 1.
    game.Execute(*player, TransactionId("first"), GameModel::ChangeNameCommand("A"));

    const auto rename = [&] { return game.Execute(stale, TransactionId("second"), GameModel::ChangeNameCommand("B")); };
    EXPECT_THROW(rename(), OptimisticLockException);
    // The same call under the same id now succeeds. The failed save must have made the state let
    // go of its old player, so this attempt starts from version 2 and takes 3, and the failed
    // transaction is not remembered.
    EXPECT_EQ(rename().VersionAfterExecution.Value(), 3);
}

TEST(PlayerStoreTest, EveryTransactionIsFoundAgainAsThePlayerGrowsAndAfterTheStoreReopens) {
    const Testing::TempFolder folder;
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // Past the room that the store first gives a player's keys, twice.
    constexpr int Commands = 300;
    const auto idOf = [](int i) { return TransactionId("t" + std::to_string(i)); };
    // Sends each earlier id again with a progress of 0, which none of the first commands carried,
    // so an answer equal to the first can only come from what was kept. The version is read on
    // entry because a login before the call adds one of its own.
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
        // Once in the service that carried the commands out and once more after reopening, so the
        // keys are found both as they grew in use and as they are read from the stored player.
        repeatAll(game, *player, done);
    }
    GameService game(catalog, folder.Path(), false);
    repeatAll(game, *game.LogIn(PlayerId("p")).Player, done);
}

}  // namespace
}  // namespace Korvath::Server
