/*
 * Runs a server inside the test process and talks to it through its port, with the game's client
 * or with raw messages, to check rewards, refusals, repeats, storage upgrades and crashes. The
 * fixture holds a folder, the settings, the server, one client and that client's token. Restart
 * builds server and client anew from the settings and logs the same player in again, so a changed
 * setting counts only from then on. Many tests first swap in a plain catalog, whose fixed rewards
 * let them expect exact sums. A test that opens the database itself stops the server before it
 * does.
 */
#include "host/server/local_server.h"

#include <map>
#include <numeric>
#include <span>
#include <thread>

#include <gmock/gmock.h>

#include "backend/common/codec.h"
#include "backend/serialization/serializer.h"
#include "game_model/battle/battle_items.h"
#include "game_model/battle/formations.h"
#include "game_model/commands/commands.h"
#include "game_model/commands/developer_commands.h"
#include "gateway/protocol/conversions.h"
#include "host/server/catalog/catalog_files.h"
#include "host/server/game/game_service.h"
#include "host/server/network/client_session.h"
#include "host/server/storage/player_store.h"
#include "host/server/support/crash_copy.h"
#include "host/server/support/earlier_layouts.h"
#include "host/server/support/raw_client.h"
#include "host/server/support/test_client.h"
#include "platform/files.h"
#include "platform/type_name.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

using namespace Backend;
using namespace GameModel;
using namespace ::testing;
using Testing::TestClient;
namespace ErrorCodes = Gateway::ErrorCodes;

/// Any type name with any body.
struct RawRecord final : ICommand {
    // The type is kept as a string of its own, because TypeFullName hands out a view of it.
    RawRecord(std::string_view type, std::string body) : Type(type), Body(std::move(body)) {}
    std::string_view TypeFullName() const override { return Type; }
    std::string ToJson() const override { return Body; }

    std::string Type;
    std::string Body;
};

// Returns 0 when the request succeeds. Only the server's own refusals are turned into codes; any
// other exception passes through and fails the test.
int ErrorCodeOf(const std::function<void()>& request) {
    try {
        request();
        return 0;
    } catch (const Gateway::ServerException& error) {
        return error.ErrorCode();
    }
}

// Both the version and the whole content must match, so a replica that got the right number with
// the wrong data is noticed too.
bool IsInStep(TestClient& client) {
    const auto replica = client.Replica();
    const auto stored = client.OnServer();
    return replica.Version == stored.Version && *replica.Snapshot == *stored.Snapshot;
}

// Nothing is started on construction: a test calls Restart or UsePlainCatalog before it uses
// Server or Client, which are empty until then.
class LocalServerTest : public Test {
protected:
    // The old server must be gone before the new one is made, since a data folder serves one
    // server at a time. The first call logs in with an empty token and so makes the player; later
    // calls hand back the token kept from it. Each call's login also makes a version of the
    // player, which the tests that compare versions count in.
    void Restart() {
        Client.reset();
        Server.reset();
        Server.emplace(Settings);
        Client.emplace(Server->Port());
        Token = Client->LogIn(Token);
    }

    /// Swaps the starter catalog for one whose rewards are small and certain.
    void UsePlainCatalog() {
        // The smallest and the largest rating of each reward are equal, so nothing about it is
        // drawn. A won skirmish pays 10 silver and 7 experience, a lost one 3 and 2. The
        // gauntlet's extra boxes are listed for no wave and for three waves, which leaves two
        // waves without one.
        Settings.CatalogFolder = Folder / "catalog";
        Files::Replace(Settings.CatalogFolder / "all.json", R"({
            "currencies": {"silver": 0},
            "settings": {
                "player_name_prefix": "P", "player_tag_length": 3, "robots/initial": "a,b", "mm/bots_nicknames": "X,Y",
                "skirmish/rating-reward": {"Win": [{"From": 0, "To": 99, "MinRating": 30, "MaxRating": 30}],
                                           "Loose": [{"From": 0, "To": 99, "MinRating": 20, "MaxRating": 20}]},
                "gauntlet/additional-reward": [{"WavesFrom": 0, "WavesTo": 1, "LootBoxId": "spared"},
                                               {"WavesFrom": 3, "WavesTo": 4, "LootBoxId": "prize"}]},
            "items": {
                "robot": {"*": {"AttackDamageFormula": "1", "DurabilityFormula": "1", "ArmorFormula": "1",
                                "ArmorPiercingFormula": "1", "PowerFormula": "1"}, "a": {}, "b": {}},
                "ability": {"x": {}},
                "module": {"m": {"AbilityId": "x"}},
                "level": {"l1": {"LevelNumber": 1, "Experience": 0, "BattleRewardLootBoxId": "battle",
                                 "DefeatRewardLootBoxId": "defeat"}},
                "bot": {"*": {"Robots": "a;b", "SpawnPositionIndexes": "0,1"},
                        "lone": {"Robots": "a", "SpawnPositionIndexes": "0"},
                        "easy": {"MaxLevel": 2}, "hard": {"MinLevel": 3}}},
            "lootBoxes": {"battle": [{"currency": "silver", "amount": 10}, {"custom": "experience", "amount": 7}],
                          "defeat": [{"currency": "silver", "amount": 3}, {"custom": "experience", "amount": 2}],
                          "spared": [{"currency": "silver", "amount": 4}, {"custom": "experience", "amount": 1}],
                          "prize": [{"currency": "silver", "amount": 100}, {"item": "m"}]}})");
        // The settings are read when a server is made, so the new folder needs a new server.
        Restart();
    }

    // Finds a game and reports it at once, without fighting: the server takes the statistics as
    // they are told.
    GameResultSummary Skirmish(bool win) {
        return Client->Finish(Client->FindGame(GameMode::Skirmish).GameId, SkirmishGameStatistics(99, win));
    }

    /// The answer to a won skirmish's result, as it was sent, on a connection of its own whose login makes a version
    /// of the player.
    std::string FinishOnItsOwn(const std::string& game) {
        // A new connection for each call means a new login, so two calls never see the player at
        // the same version. Only the response is returned, without its envelope, so that two
        // answers can be compared byte for byte.
        Testing::RawClient raw(Server->Port());
        Gateway::Dto::Request request;
        request.mutable_auth()->mutable_factors()->mutable_install_token()->set_value(Token);
        raw.SendRequest("login", request);
        EXPECT_TRUE(raw.ReadAnswer()->response().success().auth().has_authenticated());
        auto& save = *request.mutable_save_game_result();
        save.mutable_game_id()->set_value(game);
        const SkirmishGameStatistics statistics(1, true);
        save.set_statistics_type_name(std::string(ShortTypeName(statistics.TypeFullName())));
        save.set_statistics_json(statistics.ToJson());
        raw.SendRequest("result", request);
        const auto answer = raw.ReadAnswer();
        EXPECT_FALSE(answer->response().has_error()) << game;
        return answer->response().SerializeAsString();
    }

    // Reads the client's replica and asks the server nothing, so it shows a change made over
    // another connection only after the replica has caught up.
    int Silver() { return Client->Replica().Snapshot->Wallet[KvtCurrency::Silver()]; }

    /// Stops the server, and counts what its database holds.
    int CountAfterStop(Sql query) {
        // Leaves the fixture without server and client, so Restart must follow before either is
        // used. Calling it twice in a row is fine, as resetting an empty optional does nothing.
        Client.reset();
        Server.reset();
        // The schema given here is a query that changes nothing, so the file is looked at as the
        // server left it.
        Database database(Settings.DataFolder / "players.sqlite", "SELECT 1");
        int count = 0;
        database.Run(query, {}, [&](const Row& row) { count = row.Int(0); });
        return count;
    }

    /// Grows the player by device tokens to nearly `size` bytes, as an earlier server let thousands of logins with new
    /// ones do, writing it straight into the store where a load begins, and logs it in again.
    void GrowAsAnEarlierServerCould(std::size_t size) {
        // Works on a copy of the player as the server holds it. The version is taken with it,
        // because the copy is later stored under that number.
        auto grown = *Client->OnServer().Snapshot;
        const auto version = Client->OnServer().Version;
        auto& tokens = grown.PushTokenStorage.Tokens;
        // The number keeps the tokens distinct and the padding gives them one length: number 7 at
        // length 5 is "7tttt". The length must not be below the count of digits, or the
        // subtraction would wrap round.
        const auto device = [&](std::size_t number, std::size_t length = RequestLimits::MaxTextSize) {
            auto text = std::to_string(number);
            return PushToken{{PushTokenType::Firebase, text + std::string(length - text.size(), 't')}};
        };
        // Past the first, each token weighs the same, so that the player is weighed only thrice.
        tokens.push_back(device(0));
        const auto first = Serializer::PlayerSize(grown);
        tokens.push_back(device(1));
        const auto each = Serializer::PlayerSize(grown) - first;
        // With n tokens the player weighs first + (n - 1) * each, so this asks whether one more
        // fits. Given first 1000, each 300 and a size of 2000, it stops at four tokens, which
        // weigh 1900.
        while (first + tokens.size() * each <= size) {
            tokens.push_back(device(tokens.size()));
        }
        // In that example 100 bytes are left. What a token weighs beyond its text is taken off
        // them, and a shorter last token fills the rest to within a few bytes. It is left out when
        // too little room remains for its number and some padding.
        const auto room = size - (first + (tokens.size() - 1) * each);
        if (const auto overhead = each - RequestLimits::MaxTextSize; room > overhead + 8) {
            tokens.push_back(device(tokens.size(), room - overhead - 1));
        }
        // The estimate above adds up token weights, so the real size is checked once at the end.
        EXPECT_LE(Serializer::PlayerSize(grown), size);
        Client.reset();
        Server.reset();
        {
            Database database(Settings.DataFolder / "players.sqlite", "SELECT 1");
            // The update has no WHERE clause, so it is meant for a store that holds the fixture's
            // player alone. With the latest version on the snapshot, a load finds no later change
            // to replay over the grown player.
            database.Run("UPDATE snapshots SET version = ?, data = ?",
                         {std::int64_t{version.Value()}, Serializer::PlayerToBytes(grown)});
        }
        Restart();
    }

    // Members are destroyed in reverse order: the client hangs up first, then the server closes
    // its files, and the folder goes last. Moving the folder below the server would turn that
    // round.
    Testing::TempFolder Folder;
    LocalServerSettings Settings{.DataFolder = Folder / "data"};
    std::optional<LocalServer> Server;
    std::optional<TestClient> Client;
    std::string Token;
};

// Uses the starter catalog rather than the plain one, so the path from the first win to a fitted
// module is walked with real prices and random rewards.
TEST_F(LocalServerTest, NewPlayerWinsLevelsUpUpgradesAndFitsAModuleAndKeepsItAll) {
    Restart();
    ASSERT_TRUE(IsInStep(*Client));
    const auto robot = Client->Inventory().FindAllRobots().at(0).Id();
    Skirmish(true);
    Skirmish(true);
    // Two wins have to lift the player to level 2, or the upgrade that follows would not be
    // possible in the same way for a new player.
    ASSERT_GE(Client->Profile().LevelUp(), 2);
    Client->Execute<MarkLevelUpAsReadCommand>();
    Client->Execute<UpgradeRobotCommand>(robot.Value());
    ASSERT_TRUE(IsInStep(*Client));

    const auto catalog = KvtCatalog::Create(Client->Catalog());
    // Reads the inventory afresh on each call, since the loop below calls it again after each
    // reward.
    const auto findFitting = [&]() -> Option<ItemId> {
        const auto inventory = Client->Inventory();
        const auto owner = *inventory.FindRobotByItemId(robot);
        for (const auto& module : inventory.FindAllModules()) {
            if (KvtCatalogExtensions::IsModuleTypeSuitable(*catalog, owner.RobotBlueprintId(),
                                                           module.ModuleBlueprintId())) {
                return module.Id();
            }
        }
        return None;
    };
    // Module rewards are a matter of chance, so games are won until one fits the robot. The bound
    // of 50 keeps the test from running for ever.
    for (int game = 0; game < 50 && !findFitting(); ++game) {
        Skirmish(true);
    }
    const int module = findFitting()->Value();
    Client->Execute<InstallModuleCommand>(robot.Value(), module, 0);
    ASSERT_TRUE(IsInStep(*Client));
    const auto before = Client->Replica().Snapshot;

    Restart();

    const auto after = Client->Replica().Snapshot;
    // The parts are compared one by one instead of the whole snapshots, because the login in
    // Restart changes the player as well.
    EXPECT_EQ(after->Inventory, before->Inventory);
    EXPECT_EQ(after->Wallet, before->Wallet);
    EXPECT_EQ(after->Profile.Attributes, before->Profile.Attributes);
    EXPECT_EQ(Client->Inventory().FindRobotByItemId(robot)->Level(), 2);
    EXPECT_EQ(Client->Inventory().FindRobotByItemId(robot)->ModuleSlots().at(0), module);
    // One more change on the reloaded player shows that it can still be changed, and not merely
    // read.
    Client->Execute<InstallModuleCommand>(robot.Value(), -1, 0);
    EXPECT_TRUE(IsInStep(*Client));
}

TEST_F(LocalServerTest, SkirmishPaysForAWinAndALittleForALossThatCostsRating) {
    UsePlainCatalog();
    // The prefix and the three digits come from the catalog's player_name_prefix and
    // player_tag_length.
    EXPECT_THAT(Client->Profile().Name(), MatchesRegex("P[0-9]{3}"));
    EXPECT_EQ(Skirmish(true),
              (GameResultSummary{.Rating = 30, .Waves = 1, .Silver = 10, .Experience = 7, .IsVictory = true}));
    // A loss costs 20 rating, so 30 falls to 10. The next loss can take only the 10 that are left,
    // as the rating does not go below zero, and the summary tells what was really taken.
    EXPECT_EQ(Skirmish(false), (GameResultSummary{.Rating = -20, .Silver = 3, .Experience = 2}));
    EXPECT_EQ(Skirmish(false), (GameResultSummary{.Rating = -10, .Silver = 3, .Experience = 2}));
    // One win and two losses: 10 + 3 + 3 silver, and 7 + 2 + 2 experience in the check after it.
    EXPECT_EQ(Silver(), 16);
    EXPECT_EQ(Client->Profile().Experience(), 11);
    // An empty game id shows that the finished game is no longer the one the player is in.
    EXPECT_EQ(
        BattleUtils::GetBattleDefinitionItem(Client->Profile(), Client->Inventory(), GameMode::Skirmish)->GameId(), "");
}

TEST_F(LocalServerTest, GauntletPaysForEachWaveWonAndALittleForNone) {
    UsePlainCatalog();
    // Three waves pay 3 * 10 silver and 3 * 7 experience, and the box for three waves adds 100
    // silver and the module.
    const GameResultSummary all{.Waves = 3, .Silver = 130, .Experience = 21, .Modules = {"m"}, .IsVictory = true};
    // A gauntlet lost at once opens the box of no waves, and not the level's box of a lost skirmish as well.
    const GameResultSummary none{.Silver = 4, .Experience = 1};
    // The last won wave counts from zero, so 1 means two waves. Values below zero count as no
    // wave, and the largest int as all three: adding one to it without a bound would overflow.
    const std::pair<int, GameResultSummary> cases[] = {
        {-7, none}, {-1, none}, {1, {.Waves = 2, .Silver = 20, .Experience = 14}}, {2, all}, {2'147'483'647, all}};
    for (const auto& [lastWonWave, expected] : cases) {
        const auto game = Client->FindGame(GameMode::Gauntlet);
        EXPECT_EQ(Client->Finish(game.GameId, GauntletGameStatistics(1, lastWonWave, {})), expected) << lastWonWave;
    }
}

TEST_F(LocalServerTest, BotsSuitTheSquadAndTheWave) {
    UsePlainCatalog();
    // The bot "lone" is expected in neither mode: it fields one robot, while a new player of this
    // catalog has two.
    const auto bot = [](const char* id) { return Field(&BattlePlayer::BotId, id); };
    EXPECT_THAT(Client->FindGame(GameMode::Skirmish).Opponents, ElementsAre(bot("easy")));
    const auto waves = Client->FindGame(GameMode::Gauntlet).Opponents;
    ASSERT_THAT(waves, ElementsAre(bot("easy"), bot("hard"), bot("hard")));
    // Two nicknames are configured for three bots, so the third gets a generated name with the
    // player prefix. Which bot gets which is open, hence the comparison without order.
    EXPECT_THAT((std::vector<std::string>{waves[0].PlayerName, waves[1].PlayerName, waves[2].PlayerName}),
                UnorderedElementsAre("X", "Y", StartsWith("P")));
}

TEST_F(LocalServerTest, LoginsOnOtherConnectionsLeaveEveryConnectionThePlayerOfItsVersion) {
    // Logged in again, so that the player's last change is a login, whose place the next logins take.
    Restart();
    Restart();
    const auto version = Client->Replica().Version;
    for (int i = 0; i < 3; ++i) {
        TestClient(Server->Port()).LogIn(Token);
    }
    // Each of the three logins made one version, and the fixture's connection took part in none of
    // them.
    EXPECT_EQ(Client->OnServer().Version.Value(), version.Value() + 3);
    // A command that starts from a replica behind the store must still bring both to the same
    // state.
    Client->Execute<ChangeNameCommand>("Later");
    EXPECT_TRUE(IsInStep(*Client));
}

TEST_F(LocalServerTest, AConnectionLoggedInAsOnePlayerLogsInAsThePlayerOfAnotherTokenOrAsANewOne) {
    // Its requests wait in its player's line and are told there; a login then goes where its token says.
    Restart();
    using Gateway::Dto::Request;
    Request newcomer;
    newcomer.mutable_auth();
    Request returning;
    returning.mutable_auth()->mutable_factors()->mutable_install_token()->set_value(Token);
    Request rename;
    auto& execute = *rename.mutable_execute_command();
    execute.set_transactionid("moved");
    execute.mutable_command()->mutable_custom()->set_type_full_name(std::string(ChangeNameCommand::TypeName));
    execute.mutable_command()->mutable_custom()->set_json(R"({"NewName":"Moved"})");
    // Taken before the raw connection logs in, so that the sum at the end counts what that
    // connection did.
    const auto version = Client->OnServer().Version;

    Testing::RawClient raw(Server->Port());
    // Sends a login on the one shared connection and returns the id of the player that it led to.
    const auto idOf = [&](const std::string& id, const Request& login) {
        raw.SendRequest(id, login);
        const auto answer = raw.ReadAnswer();
        EXPECT_TRUE(answer && answer->response().success().auth().has_authenticated()) << id;
        return answer ? answer->response().success().auth().authenticated().id().value() : std::string();
    };
    const auto first = idOf("new", newcomer);
    const auto known = idOf("known", returning);
    EXPECT_NE(known, first);
    raw.SendRequest("rename", rename);
    ASSERT_TRUE(raw.ReadAnswer()->response().has_success());
    // The connection belongs to the known player by now, yet a login without a token must make
    // another new player instead of returning either of the two before.
    const auto second = idOf("again", newcomer);
    EXPECT_NE(second, first);
    EXPECT_NE(second, known);

    // The login and the rename went to the token's player.
    EXPECT_EQ(Client->OnServer().Version.Value(), version.Value() + 2);
    // Had the rename gone to the player that the connection first logged in as, this name would be
    // unchanged and the version one lower.
    EXPECT_EQ(Client->OnServer().Snapshot->Profile.Name, "Moved");
}

TEST_F(LocalServerTest, RepeatedTransactionOrResultChangesNothingEvenAfterARestart) {
    UsePlainCatalog();
    // The id is chosen here, so that the same transaction can be sent again after the restarts.
    const auto id = TransactionId::Generate();
    const auto renamed = Client->Execute(std::make_shared<ChangeNameCommand>("First"), id);
    const auto game = Client->FindGame(GameMode::Skirmish).GameId;
    Restart();
    // The game was found before the restart, so its being open must have been stored.
    const auto summary = Client->Finish(game, SkirmishGameStatistics(1, true));
    Restart();
    const auto version = Client->OnServer().Version;

    // The repeat carries another name on purpose: the answer must be the first one, and "Second"
    // must not appear anywhere.
    EXPECT_EQ(Client->Await(Client->Api().ExecuteF(ChangeNameCommand("Second"), id)), renamed);
    EXPECT_EQ(Client->Finish(game, SkirmishGameStatistics(1, true)), summary);

    EXPECT_EQ(Client->OnServer().Version, version);
    EXPECT_EQ(Client->Profile().Name(), "First");
    // A result that was paid twice would show 20 here.
    EXPECT_EQ(Silver(), 10);
}

TEST_F(LocalServerTest, APlayerLetGoOfWhileConnectedAnswersAsTheStoreHoldsIt) {
    // Each player but the one served lets go of what it holds in memory.
    Settings.MaxPlayersInMemory = 1;
    // The limit on players in memory is set before this call, whose restart makes it count.
    UsePlainCatalog();
    TestClient other(Server->Port());
    (void)other.LogIn();
    // The other player's command comes between this connection's login and its rename. By the time
    // the rename arrives, the server has let go of the player it is for and must read it from the
    // store again. The whole answer is returned, so a repeat can be compared byte for byte.
    const auto rename = [&](const std::string& transaction, const std::string& name) {
        Testing::RawClient raw(Server->Port());
        Gateway::Dto::Request request;
        request.mutable_auth()->mutable_factors()->mutable_install_token()->set_value(Token);
        raw.SendRequest("login", request);
        EXPECT_TRUE(raw.ReadAnswer()->response().success().auth().has_authenticated());
        other.Execute<ChangeNameCommand>("Between");
        Gateway::Dto::Request command;
        auto& execute = *command.mutable_execute_command();
        execute.set_transactionid(transaction);
        execute.mutable_command()->mutable_custom()->set_type_full_name(std::string(ChangeNameCommand::TypeName));
        execute.mutable_command()->mutable_custom()->set_json(ChangeNameCommand(name).ToJson());
        raw.SendRequest("rename", command);
        return raw.ReadAnswer()->SerializeAsString();
    };
    const auto renamed = rename("rename", "First");
    const auto game = Client->FindGame(GameMode::Skirmish).GameId;
    // Puts the fixture's player out of memory between finding the game and finishing it, and again
    // after the result below.
    other.Execute<ChangeNameCommand>("Other");
    const auto summary = Client->Finish(game, SkirmishGameStatistics(1, true));
    other.Execute<ChangeNameCommand>("Other again");

    // The repeats must be recognised from the store, as the memory that served them first was
    // given up in between. The different name shows whether the command ran again.
    EXPECT_EQ(rename("rename", "Second"), renamed);
    EXPECT_EQ(Client->Finish(game, SkirmishGameStatistics(1, true)), summary);
    Client->Execute<UpdateBattleProgressCommand>("g", 1, 1);
    // The last request before the checks is the other player's, so they too begin with a player
    // who has to be loaded.
    other.Execute<ChangeNameCommand>("Last");
    EXPECT_EQ(Client->Profile().Name(), "First");
    EXPECT_EQ(Silver(), 10);
    EXPECT_TRUE(IsInStep(*Client));
    EXPECT_TRUE(IsInStep(other));
}

TEST_F(LocalServerTest, OnlyAGameIssuedToThePlayerInThatModeIsRewarded) {
    UsePlainCatalog();
    TestClient rival(Server->Port());
    rival.LogIn();
    const auto theirs = rival.FindGame(GameMode::Skirmish).GameId;
    const auto mine = Client->FindGame(GameMode::Skirmish).GameId;
    // A client may write any battle definition into its own player, so the id "forged" stands
    // there without the server having issued it.
    Client->Execute<UpdateBattleDefinitionCommand>(KvtBattleDefinition{"forged", 1, {}});

    // Three ways to miss: an id never issued, a game issued to somebody else, and an own game
    // reported with the statistics of another mode. Each is answered with an empty summary and no
    // error.
    EXPECT_EQ(Client->Finish("forged", SkirmishGameStatistics(1, true)), GameResultSummary());
    EXPECT_EQ(Client->Finish(theirs, SkirmishGameStatistics(1, true)), GameResultSummary());
    EXPECT_EQ(Client->Finish(mine, GauntletGameStatistics(1, 2, {})), GameResultSummary());

    EXPECT_EQ(Silver(), 0);
    EXPECT_EQ(
        BattleUtils::GetBattleDefinitionItem(Client->Profile(), Client->Inventory(), GameMode::Skirmish)->GameId(), "");
    // The rival's game must have stayed open and payable after the stranger's attempt to finish
    // it.
    EXPECT_TRUE(rival.Finish(theirs, SkirmishGameStatistics(1, true)).IsVictory);
}

TEST_F(LocalServerTest, OnlyADeveloperServerAcceptsCheats) {
    UsePlainCatalog();
    // Sent as a raw record, so the type name and the body reach the server just as they are
    // written here.
    const auto cheat = [&] { Client->Execute<RawRecord>(OpenLootBoxCommand::TypeName, R"({"LootBoxId":"prize"})"); };
    EXPECT_EQ(ErrorCodeOf(cheat), ErrorCodes::InvalidRequest);
    Settings.IsDeveloper = true;
    Restart();
    // Checked before the cheat is repeated, to show that the refused attempt left nothing behind
    // in the store.
    EXPECT_EQ(Silver(), 0);
    cheat();
    EXPECT_EQ(Silver(), 100);
}

TEST_F(LocalServerTest, BadRequestsGetTheirCodesAndChangeNothing) {
    UsePlainCatalog();
    const auto version = Client->OnServer().Version;
    const auto codeOf = [&](std::string_view type, const char* body) {
        return ErrorCodeOf([&] { Client->Execute<RawRecord>(type, body); });
    };
    // A request that cannot be understood or is not allowed is an invalid request. A command that
    // is read well but fails while it runs, like the upgrade below, is told as an internal
    // exception.
    EXPECT_EQ(codeOf("Korvath.Nonsense", "{}"), ErrorCodes::InvalidRequest);
    EXPECT_EQ(codeOf("Orvane.Sandbox.AdminPanel.AddCurrencyCommand", R"({"Currency":"silver","Amount":5})"),
              ErrorCodes::InvalidRequest);
    EXPECT_EQ(codeOf(ChangeNameCommand::TypeName, "{"), ErrorCodes::InvalidRequest);
    EXPECT_EQ(codeOf(UpgradeRobotCommand::TypeName, R"({"ItemId":1})"), ErrorCodes::InternalException);
    EXPECT_EQ(ErrorCodeOf([&] { Client->FindGame(GameMode::Unknown); }), ErrorCodes::InvalidRequest);
    EXPECT_EQ(ErrorCodeOf([&] { Client->Await(Client->Api().SaveGameResultF(GameId("g"), {}, RawRecord("X", "{}"))); }),
              ErrorCodes::InvalidRequest);
    // Any refused request that had still saved something would have raised the version.
    EXPECT_EQ(Client->OnServer().Version, version);
}

TEST_F(LocalServerTest, RequestsPastTheLimitsAreRefusedBeforeAnyWorkAndChangeNothing) {
    UsePlainCatalog();
    const auto version = Client->OnServer().Version;
    // One character more than a text may have. It is used for a name, a type name, a transaction
    // id and a game id, which are all held to the same limit.
    const std::string longText(RequestLimits::MaxTextSize + 1, 'n');
    // The brackets lie inside an object, which is a level too: nested(2) gives
    // {"NewName":"Deep","x":[[]]} with three levels. So MaxJsonDepth - 1 brackets reach the limit
    // exactly, as the served case at the end needs.
    const auto nested = [](int depth) {
        return R"({"NewName":"Deep","x":)" + std::string(depth, '[') + std::string(depth, ']') + "}";
    };
    // Grows in width and not in depth, so that the size of the body is the only limit it passes.
    std::string wide = R"({"NewName":"Wide","x":[0)";
    while (wide.size() <= RequestLimits::MaxJsonSize) {
        wide += ",0";
    }
    wide += "]}";
    const auto rename = [&](std::string body) {
        // The body is captured by value, because the returned function runs after this call and
        // its parameter are gone.
        return [=, this] { Client->Execute<RawRecord>(ChangeNameCommand::TypeName, body); };
    };
    // Like the renames, returns a request to be run later. The part names differ from each other,
    // so their number is not reduced by repeats.
    const auto asked = [&](int parts) {
        return [=, this] {
            std::vector<Gateway::KnownCatalogPart> known;
            for (int i = 0; i < parts; ++i) {
                known.push_back({CatalogPartId("part" + std::to_string(i)), CatalogVersion(1)});
            }
            (void)Client->Await(Client->Api().GetCatalogPartsF(known));
        };
    };
    // The two codes tell the limits apart. Limits on the request itself give InvalidRequest, while
    // those a command checks as it runs, such as a name of 33 characters, an unknown mode or a
    // formation that does not suit, give InternalException.
    const std::pair<std::function<void()>, int> cases[] = {
        {rename(R"({"NewName":")" + longText + R"("})"), ErrorCodes::InvalidRequest},
        {rename(nested(RequestLimits::MaxJsonDepth + 1)), ErrorCodes::InvalidRequest},
        {rename(wide), ErrorCodes::InvalidRequest},
        {rename(R"({"NewName":")" + std::string(33, 'n') + R"("})"), ErrorCodes::InternalException},
        {[&] { Client->Execute<RawRecord>(longText, "{}"); }, ErrorCodes::InvalidRequest},
        {[&] { Client->Execute(std::make_shared<ChangeNameCommand>("Late"), TransactionId(longText)); },
         ErrorCodes::InvalidRequest},
        {[&] { Client->Execute<UpdateBattleDefinitionCommand>(KvtBattleDefinition{"g", 7, {}}); },
         ErrorCodes::InternalException},
        {[&] { Client->Execute<UpdateBattleFormationCommand>(9, std::vector{1}, std::vector{0}); },
         ErrorCodes::InternalException},
        {[&] { Client->Finish(longText, SkirmishGameStatistics(1, true)); }, ErrorCodes::InvalidRequest},
        {asked(RequestLimits::MaxKnownCatalogParts + 1), ErrorCodes::InvalidRequest},
    };
    for (int i = 0; const auto& [request, code] : cases) {
        EXPECT_EQ(ErrorCodeOf(request), code) << "case " << i++;
    }
    EXPECT_NO_THROW(rename(nested(RequestLimits::MaxJsonDepth - 1))());
    EXPECT_NO_THROW(asked(RequestLimits::MaxKnownCatalogParts)());
    // One step up in all: of the requests sent, the rename at the allowed depth is the only one
    // that changed the player.
    EXPECT_EQ(Client->OnServer().Version, version.Next());
    EXPECT_EQ(Client->Profile().Name(), "Deep");
}

TEST_F(LocalServerTest, TheGamesLargestBodiesAreServed) {
    Restart();
    const auto catalog = CatalogFiles::Load(CatalogFiles::StarterFolder());
    // Returns the server's message instead of a code, so a failed expectation prints why the
    // request was refused.
    const auto refusalOf = [&](const std::function<void()>& request) -> std::string {
        try {
            request();
            return "served";
        } catch (const Gateway::ServerException& error) {
            return error.Message();
        }
    };
    // The game's largest: a gauntlet's three bots found and kept, a squad of all its places, and its waves' levels.
    EXPECT_EQ(refusalOf([&] { Client->Execute<ChangeNameCommand>(std::string(RequestLimits::MaxTextSize / 8, 'n')); }),
              "served");
    const auto found = Client->FindGame(GameMode::Gauntlet);
    ASSERT_EQ(found.Opponents.size(), KvtSettings::WavesCountDefault);
    // The formation has twice as many places as robots that may fight. Those without a robot hold
    // -1, and each place has a spawn point of its own, counted from 0.
    const auto places = static_cast<std::size_t>(2 * catalog->Settings.BattleMaxRobotsCount());
    std::vector<int> squad(places, -1);
    std::vector<int> spawnPoints(places);
    std::iota(spawnPoints.begin(), spawnPoints.end(), 0);
    // One real robot is enough, since the size of the body comes from the number of places.
    squad[0] = Client->Inventory().FindAllRobots().at(0).Id().Value();
    EXPECT_EQ(refusalOf([&] {
                  Client->Execute<UpdateBattleFormationCommand>(static_cast<int>(GameMode::Gauntlet), squad,
                                                                spawnPoints);
              }),
              "served");
    // The levels are taken from the opponents that were found, one for each wave, as the result of
    // a real gauntlet would carry them.
    std::vector<int> levels;
    for (const auto& opponent : found.Opponents) {
        levels.push_back(opponent.PlayerLevel);
    }
    EXPECT_EQ(refusalOf([&] { (void)Client->Finish(found.GameId, GauntletGameStatistics(1, 3, levels)); }), "served");
}

TEST_F(LocalServerTest, RequestsWithoutAnIdOrThatUnpackPastAFrameAreRefused) {
    // A connection is closed only for its request, never for its time to log in or for being idle.
    Settings.Limits.LoginTimeout = Settings.Limits.IdleTimeout = std::chrono::hours(1);
    UsePlainCatalog();
    Testing::RawClient raw(Server->Port());
    Gateway::Dto::Request request;
    request.mutable_get_current_time();
    // An id of a single space counts as missing, but there is an envelope to answer, so the
    // refusal arrives and the connection stays open for the next message.
    raw.SendRequest(" ", request);
    const auto blank = raw.ReadAnswer();
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->response().error().code(), ErrorCodes::InvalidRequest);

    // Claims an unpacked size one byte past the bound over a block of only 100 bytes, so no large
    // message has to be built or sent.
    const auto unpacking = [&](const std::string& id) {
        Gateway::Dto::ClientToServer message;
        auto& compressed = *message.mutable_request_compressed();
        compressed.set_request_id(id);
        compressed.set_uncompressed_size(RequestLimits::MaxUnpackedSize + 1);
        compressed.set_bytes(std::string(100, '\0'));
        return message;
    };
    raw.SendMessage(unpacking("big"));
    const auto big = raw.ReadAnswer();
    ASSERT_TRUE(big);
    EXPECT_EQ(big->request_id(), "big");
    EXPECT_EQ(big->response().error().code(), ErrorCodes::InvalidRequest);
    // Without an id there is nothing to send the refusal under. The server hangs up instead, which
    // is read as no answer.
    raw.SendMessage(unpacking(""));
    EXPECT_FALSE(raw.ReadAnswer());
}

TEST_F(LocalServerTest, RequestsPastWhatTheirSenderMayAskAreRefusedUnderTheirIds) {
    // A connection is closed only for its request, never for its time to log in or for being idle.
    Settings.Limits.LoginTimeout = Settings.Limits.IdleTimeout = std::chrono::hours(1);
    UsePlainCatalog();
    using Gateway::Dto::ClientToServer;
    using Gateway::Dto::Request;
    // The plain form, in which the id and the request lie open in the message.
    const auto envelope = [](const std::string& id, const Request& request) {
        ClientToServer message;
        message.mutable_request_uncompressed()->set_request_id(id);
        *message.mutable_request_uncompressed()->mutable_request() = request;
        return message;
    };
    // As the game packs them, with the id inside only, unless `outerId` says otherwise.
    const auto packed = [&](const std::string& id, const Request& request, const std::string& outerId = "") {
        ClientToServer message;
        *message.mutable_request_compressed() = Gateway::Compress(envelope(id, request).request_uncompressed());
        message.mutable_request_compressed()->set_request_id(outerId);
        return message;
    };
    // Adds a field that the schema does not know. Protobuf keeps such a field when it writes the
    // request, so the request grows by the given size without changing its meaning.
    const auto padded = [](Request request, std::size_t size) {
        request.GetReflection()->MutableUnknownFields(&request)->AddLengthDelimited(101, std::string(size, 'x'));
        return request;
    };
    Request time;
    time.mutable_get_current_time();
    Request parts;
    // An empty entry takes at least two bytes, a tag and a length of zero, so this list weighs
    // about 2 MB on the wire. Its entry count is far past the bound of 1000.
    for (int i = 0; i < 990'000; ++i) {
        parts.mutable_get_catalog_parts()->add_known();
    }
    Request login;
    login.mutable_auth();
    // The padding sits inside the login itself and not beside it, as it does in the login case
    // that is served.
    Request fatLogin = login;
    fatLogin.mutable_auth()
        ->GetReflection()
        ->MutableUnknownFields(fatLogin.mutable_auth())
        ->AddLengthDelimited(100, std::string(RequestLimits::MaxLoginSize, 'x'));
    // Nearly a frame of what the server does not read, beside a rename.
    Request rename;
    auto& execute = *rename.mutable_execute_command();
    execute.set_transactionid("padded");
    execute.mutable_command()->mutable_custom()->set_type_full_name(std::string(ChangeNameCommand::TypeName));
    execute.mutable_command()->mutable_custom()->set_json(R"({"NewName":"Padded"})");
    rename = padded(rename, 1'900'000);

    struct Case {
        ClientToServer Message;
        bool IsLoggedIn;
        int Code;  // 0 when served
        std::string Says;
    };
    // Several cases come in pairs. The same padded time request is refused to a stranger and
    // served to a player, and a padded login is served up to a bound. The list of parts is refused
    // both plain and packed. The first case has an id outside its block, under which it can be
    // refused without being unpacked.
    const Case cases[] = {
        {packed("far", padded(time, RequestLimits::MaxStrangerUnpackedSize), "far"), false, ErrorCodes::InvalidRequest,
         std::to_string(RequestLimits::MaxStrangerUnpackedSize)},
        {envelope("stranger", time), false, ErrorCodes::NotAuthenticated, "Log in first."},
        {packed("login", padded(login, RequestLimits::MaxLoginSize / 2)), false, 0, ""},
        {packed("fat", fatLogin), false, ErrorCodes::InvalidRequest, "The login is over"},
        {envelope("parts", parts), true, ErrorCodes::InvalidRequest, "1000 catalog parts"},
        {packed("parts", parts), true, ErrorCodes::InvalidRequest, "1000 catalog parts"},
        {packed("time", padded(time, RequestLimits::MaxStrangerUnpackedSize)), true, 0, ""},
        {packed("rename", rename), true, 0, ""},
    };
    for (int i = 0; const auto& [message, isLoggedIn, code, says] : cases) {
        Testing::RawClient raw(Server->Port());
        if (isLoggedIn) {
            // Logs in on the very connection that the message then uses, as the larger allowance
            // belongs to the connection.
            raw.SendRequest("in", login);
            const auto in = raw.ReadAnswer();
            ASSERT_TRUE(in && in->response().has_success()) << "case " << i;
        }
        raw.SendMessage(message);
        const auto answer = raw.ReadAnswer();
        ASSERT_TRUE(answer) << "case " << i;
        // An answer without an error reads as code 0, the protobuf default, so served cases need
        // no branch. An empty expected text is likewise found in any message.
        EXPECT_EQ(answer->response().error().code(), code) << "case " << i;
        EXPECT_THAT(answer->response().error().message(), HasSubstr(says)) << "case " << i++;
    }

    // A stranger's request that unpacks past a login's worth, with no id outside its block, has nothing to be refused
    // under: its connection is closed.
    Testing::RawClient stranger(Server->Port());
    stranger.SendMessage(packed("big", padded(login, 4 * RequestLimits::MaxStrangerUnpackedSize)));
    EXPECT_FALSE(stranger.ReadAnswer());
}

TEST_F(LocalServerTest, ARequestIdLongerThanAnyClientsIsNotEchoedAndTheConnectionGoesOn) {
    UsePlainCatalog();
    using Gateway::Dto::ClientToServer;
    using Gateway::Dto::Request;
    Request time;
    time.mutable_get_current_time();
    Request login;
    login.mutable_auth();
    // Packed as the game packs it, the id inside the block, unless one is given outside.
    const auto packed = [](const std::string& envelope, const std::string& outside) {
        // Takes the envelope already serialized, so that a case can pass bytes which no ordinary
        // envelope would serialize to.
        ClientToServer message;
        auto& compressed = *message.mutable_request_compressed();
        compressed.set_bytes(std::string(AsText(Codec::Encode(AsBytes(envelope)))));
        compressed.set_uncompressed_size(static_cast<int>(envelope.size()));
        compressed.set_request_id(outside);
        return message;
    };
    const auto enveloped = [](const std::string& id, const Request& request) {
        Gateway::Dto::RequestEnvelope envelope;
        envelope.set_request_id(id);
        *envelope.mutable_request() = request;
        return envelope.SerializeAsString();
    };
    // Nearly 2 MB of one letter pack into a small block, so the id's length shows only once the
    // block is unpacked.
    const std::string huge(1'990'000, 'i');
    const std::string longest(RequestLimits::MaxTextSize, 'i');
    // A login sent before its id, which is past the bound.
    Gateway::Dto::RequestEnvelope loginFirst;
    *loginFirst.mutable_request() = login;
    // Two serialized messages joined together are read by protobuf as one, here with the request
    // before the id. The part that is cut off the second is its id field alone: one byte of tag,
    // two of length, as 257 does not fit into one, and the 257 letters.
    const auto loginThenId = loginFirst.SerializeAsString() + enveloped(longest + "i", time).substr(0, 3 + 257);
    ClientToServer plain;
    // The same overlong id without packing, made by parsing a serialized envelope into the
    // uncompressed form.
    plain.mutable_request_uncompressed()->ParseFromString(enveloped(longest + "p", time));
    const struct {
        const char* Name;
        ClientToServer Message;
        std::string AnsweredUnder;
        // A refused login leaves the connection without a player, even though it had one before;
        // other refusals keep it logged in.
        bool LogsOut;
    } cases[] = {
        {"packed", packed(enveloped(huge, time), ""), "", false},
        {"plain", plain, "", false},
        {"outside a block", packed(enveloped("inner", time), longest + "o"), "", false},
        {"after a login", packed(loginThenId, ""), "", true},
    };
    for (const auto& [name, message, under, logsOut] : cases) {
        Testing::RawClient raw(Server->Port());
        raw.SendRequest("in", login);
        ASSERT_TRUE(raw.ReadAnswer()->response().has_success()) << name;
        raw.SendMessage(message);
        const auto answer = raw.ReadAnswer();
        ASSERT_TRUE(answer) << name;
        // Empty, since an id past the bound is not sent back. Together with the size checked
        // below, this keeps a huge id from coming back as a huge answer.
        EXPECT_EQ(answer->request_id(), under) << name;
        EXPECT_EQ(answer->response().error().code(), ErrorCodes::InvalidRequest) << name;
        EXPECT_EQ(answer->response().error().message(), "The request id is over 256 bytes.") << name;
        EXPECT_LT(answer->ByteSizeLong(), 100u) << name;
        // The connection is served on, logged in unless the refusal was of a login.
        raw.SendRequest("after", time);
        const auto after = raw.ReadAnswer();
        ASSERT_TRUE(after) << name;
        // The time is served to logged-in connections only, so success here tells whether the
        // player is still bound to this one.
        EXPECT_EQ(after->response().has_success(), !logsOut) << name;
    }
    // An id of the most that a request's texts may take is served as any, and so is one outside a block, which wins
    // over the one inside.
    for (const auto& [message, under] : {std::pair(packed(enveloped(longest, time), ""), longest),
                                         std::pair(packed(enveloped(huge, time), "outer"), std::string("outer"))}) {
        // An id of exactly 256 bytes is echoed whole. In the second case the overlong id inside
        // the block does no harm, as "outer" is used in its place.
        Testing::RawClient raw(Server->Port());
        raw.SendRequest("in", login);
        ASSERT_TRUE(raw.ReadAnswer());
        raw.SendMessage(message);
        const auto answer = raw.ReadAnswer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->request_id(), under);
        EXPECT_TRUE(answer->response().success().has_get_current_time());
    }
}

TEST_F(LocalServerTest, ResultsOfGamesNeverIssuedAreKeptOnceAndOpenGamesStayBounded) {
    UsePlainCatalog();
    // Twenty reports over five ids: i % 5 repeats each id four times, which is why five stored
    // results are expected below.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Client->Finish("forged" + std::to_string(i % 5), SkirmishGameStatistics(1, true)),
                  GameResultSummary());
    }
    std::string last;
    // Three times as many games as may be open, so the oldest must have been closed while the last
    // one found is still payable.
    for (int i = 0; i < 3 * PlayerStore::MaxOpenGames; ++i) {
        last = Client->FindGame(GameMode::Skirmish).GameId;
    }
    const auto gauntlet = Client->FindGame(GameMode::Gauntlet).GameId;
    EXPECT_EQ(CountAfterStop("SELECT count(*) FROM game_results"), 5);
    // The one above the bound is the gauntlet, which was found beside the skirmishes.
    EXPECT_LE(CountAfterStop("SELECT count(*) FROM open_games"), PlayerStore::MaxOpenGames + 1);

    Restart();
    EXPECT_EQ(Silver(), 0);
    // The newest skirmish survived both the bound and the restart, and the gauntlet found after it
    // did not push it out.
    EXPECT_EQ(Client->Finish(last, SkirmishGameStatistics(1, true)).Silver, 10);
    EXPECT_EQ(Client->Finish(gauntlet, GauntletGameStatistics(1, 0, {})).Waves, 1);
}

TEST_F(LocalServerTest, GameIdsAndTransactionIdsCannotBlockEachOther) {
    UsePlainCatalog();
    const auto game = Client->FindGame(GameMode::Skirmish).GameId;
    // Sent as it stands: the game's client would lower-case the id first.
    Testing::RawClient raw(Server->Port());
    Gateway::Dto::Request login;
    login.mutable_auth()->mutable_factors()->mutable_install_token()->set_value(Token);
    raw.SendRequest("login", login);
    ASSERT_TRUE(raw.ReadAnswer()->response().success().auth().has_authenticated());
    // Executes a rename under the given id and returns the serialized response, so that a later
    // repeat can be compared with it. The name is always the same, which leaves the id as the only
    // difference.
    const auto asTransaction = [&](const std::string& id) {
        Gateway::Dto::Request request;
        auto& execute = *request.mutable_execute_command();
        execute.mutable_command()->mutable_custom()->set_type_full_name(std::string(ChangeNameCommand::TypeName));
        execute.mutable_command()->mutable_custom()->set_json(R"({"NewName":"Taken"})");
        execute.set_transactionid(id);
        raw.SendRequest("command", request);
        const auto answer = raw.ReadAnswer();
        EXPECT_FALSE(answer->response().has_error()) << id << " " << answer->response().error().message();
        return answer->response().SerializeAsString();
    };
    std::string upper = game;
    // The letter is taken as an unsigned char, because toupper is undefined for negative values
    // other than EOF.
    std::ranges::transform(upper, upper.begin(), [](unsigned char letter) { return std::toupper(letter); });
    // A command may take any id, a game's in any form among them: its key is the lower-cased id, apart from the
    // games' keys.
    const std::string forms[] = {std::string(game), upper, "game:" + upper, "GAME:" + upper + "@2"};
    std::map<std::string, std::string> answers;
    // All these commands run before the game is finished, so any of them that took the game's key
    // would spoil the result reported later.
    for (const auto& id : forms) {
        answers[id] = asTransaction(id);
    }
    // The two ids differ only in case and so are one transaction: the second is answered as a
    // repeat of the first.
    EXPECT_EQ(answers[upper], answers[game]);

    const auto command = TransactionId::Generate();
    const auto renamed = Client->Execute(std::make_shared<ChangeNameCommand>("Renamed"), command);
    for (int i = 0; i < 2; ++i) {
        // The other way round: a command's id used as a game id. No such game was issued, so it
        // pays nothing, and it must not disturb the command's stored answer.
        EXPECT_EQ(Client->Finish(command.Value(), SkirmishGameStatistics(1, true)), GameResultSummary());
    }
    const auto won = Client->Finish(game, SkirmishGameStatistics(1, true));
    EXPECT_EQ(won.Silver, 10);
    // Game ids are compared without regard to case too, so this is a repeat and adds no silver.
    EXPECT_EQ(Client->Finish(upper, SkirmishGameStatistics(1, true)), won);
    for (const auto& id : forms) {
        // Repeated after the results have been stored, to show that these did not replace the
        // commands' answers.
        EXPECT_EQ(asTransaction(id), answers[id]) << id;
    }
    EXPECT_EQ(Client->Execute(std::make_shared<ChangeNameCommand>("Again"), command), renamed);
    EXPECT_EQ(Client->Profile().Name(), "Renamed");
    EXPECT_EQ(Silver(), 10);

    // Whatever a check in front of it lets through, the database keeps one transaction a key of a player, and one
    // change a version: a second under the rename's version, by another id and in any form of the row.
    Client.reset();
    Server.reset();
    Database database(Settings.DataFolder / "players.sqlite", "SELECT 1");
    // A row under a key of its own is taken, so that what is refused below is refused for its key alone.
    constexpr Sql Rows[] = {
        "INSERT INTO transactions (player, is_change, version_after, tie_kind, tie, kind, id, version_before, "
        "created_at, events, attributes) SELECT player, 0, version_after + 1, kind, ?2, kind, ?2, version_after + 1, "
        "created_at, events, attributes FROM transactions WHERE kind = 0 AND id = ?1",
        "INSERT INTO transactions (player, is_change, version_after, kind, id, version_before, created_at, events, "
        "attributes) SELECT player, 1, version_after, kind, ?2, version_before, created_at, events, attributes FROM "
        "transactions WHERE kind = 0 AND id = ?1",
        "INSERT INTO transactions (player, is_change, version_after, tie_kind, tie, kind, id, version_before, "
        "created_at, events, attributes) SELECT player, 1, version_after, 0, ?2, kind, ?2, version_before, created_at, "
        "events, attributes FROM transactions WHERE kind = 0 AND id = ?1",
        "INSERT INTO transactions (player, is_change, version_after, tie_kind, tie, kind, id, version_before, "
        "created_at, events, attributes) SELECT player, 1, version_after, 1, '', kind, ?2, version_before, "
        "created_at, events, attributes FROM transactions WHERE kind = 0 AND id = ?1"};
    // The control: the same statement with an unused id must pass, or the refusals below might
    // come from a malformed row.
    EXPECT_NO_THROW(database.Run(Rows[0], {command.Value(), "fresh"}));
    // The id is the command's own, so the row would put a second transaction under one key of the
    // player.
    EXPECT_THROW(database.Run(Rows[0], {command.Value(), command.Value()}), DatabaseException);
    // These rows have an unused id but claim to be a change at the version that the rename made.
    // They differ in how they fill the tie columns: left out, set to the id, or empty with another
    // tie kind. None of the forms may get past the table.
    for (const auto row : std::span(Rows).subspan(1)) {
        EXPECT_THROW(database.Run(row, {command.Value(), "twin"}), DatabaseException) << row.Text;
    }
}

TEST_F(LocalServerTest, AResultOfAGameClosedOrNeverIssuedIsAnsweredAsTheFirstTimeAlsoAfterARestart) {
    UsePlainCatalog();
    TestClient rival(Server->Port());
    rival.LogIn();
    const std::string theirs = rival.FindGame(GameMode::Skirmish).GameId;
    const std::string closed = Client->FindGame(GameMode::Skirmish).GameId;
    // Exactly as many further games as may be open, which pushes out the one found before them.
    for (int i = 0; i < PlayerStore::MaxOpenGames; ++i) {
        (void)Client->FindGame(GameMode::Skirmish);
    }
    std::map<std::string, std::string> first;
    // The three ways for a game not to be open to this player: closed by later ones, never issued,
    // and issued to a rival.
    for (const auto& game : {closed, std::string("never issued"), theirs}) {
        // Each call logs in anew and so raises the player's version. The equal bytes therefore
        // show that the repeat is answered from what was stored and not worked out from the
        // current player.
        first[game] = FinishOnItsOwn(game);
        EXPECT_EQ(FinishOnItsOwn(game), first[game]) << game;
    }
    Gateway::Dto::Response closedAnswer;
    // Parsed to make sure that the compared answer carries event data and is not merely equal
    // because it is empty.
    ASSERT_TRUE(closedAnswer.ParseFromString(first[closed]));
    EXPECT_THAT(closedAnswer.success().get_game_result_for_post_combat().events().data(), Not(IsEmpty()));
    // The report by the wrong player must not have closed the rival's game.
    EXPECT_EQ(rival.Finish(theirs, SkirmishGameStatistics(1, true)).Silver, 10);

    Restart();
    for (const auto& [game, answer] : first) {
        EXPECT_EQ(FinishOnItsOwn(game), answer) << game;
    }
    // None of the reports, repeats included, may have paid the fixture's player.
    EXPECT_EQ(Silver(), 0);
}

TEST_F(LocalServerTest, AResultOfAGameNotOpenForAPlayerOfAnySizeKeepsAndAnswersNothingOfThePlayer) {
    UsePlainCatalog();
    Settings.IsDeveloper = true;
    Restart();
    // Makes the player large, so that an answer or a row that contained it would stand out clearly
    // against the small bound checked below.
    while (Serializer::PlayerToBytes(*Client->OnServer().Snapshot).size() < 100'000) {
        Client->Execute<CheatAddAllModulesCommand>(1'000);
    }
    // The two games are of different modes. The gauntlets found afterwards push out only the
    // gauntlet, so this skirmish is still open for the comparison at the end.
    const auto issued = Client->FindGame(GameMode::Skirmish).GameId;
    // Issued, then closed by the games found after it.
    const auto closed = Client->FindGame(GameMode::Gauntlet).GameId;
    for (int i = 0; i < PlayerStore::MaxOpenGames; ++i) {
        (void)Client->FindGame(GameMode::Gauntlet);
    }
    // Pulls the stored player out of a serialized answer. It also insists on one participant, and
    // returns an empty text when there is none, so that the index is never out of range.
    const auto snapshotOf = [](const std::string& answer) {
        Gateway::Dto::Response response;
        EXPECT_TRUE(response.ParseFromString(answer));
        const auto& participants = response.success().get_game_result_for_post_combat().results().participants();
        EXPECT_EQ(participants.size(), 1);
        return participants.empty() ? std::string() : participants[0].player_snapshot().data();
    };

    std::map<std::string, std::string> first;
    std::vector<std::string> unopened{closed};
    // Ten invented ids beside the closed game, so that eleven results are reported for games that
    // are not open.
    for (int i = 0; i < 10; ++i) {
        unopened.push_back("made up " + std::to_string(i));
    }
    for (const auto& game : unopened) {
        first[game] = FinishOnItsOwn(game);
        const auto recorded = snapshotOf(first[game]);
        // The recorded player must decode to an empty one: a valid snapshot, but without anything
        // of the real player.
        EXPECT_TRUE(Serializer::PlayerFromBytes(AsBytes(recorded)) == PlayerSnapshot()) << game << recorded.size();
        EXPECT_EQ(FinishOnItsOwn(game), first[game]) << game;
    }
    // The game's own client takes such an answer as it takes any other.
    EXPECT_EQ(Client->Finish("made up by the client", SkirmishGameStatistics(1, true)), GameResultSummary());
    // The contrast: a result for an open game carries the whole player, and pays once however
    // often it is reported.
    first[issued] = FinishOnItsOwn(issued);
    const auto player = snapshotOf(first[issued]);
    EXPECT_GT(player.size(), 100'000);
    // Asks the server, because the results went over other connections and the client's replica
    // may lag behind.
    const auto silver = [&] { return Client->OnServer().Snapshot->Wallet[KvtCurrency::Silver()]; };
    EXPECT_EQ(silver(), 10);

    Client.reset();
    Server.reset();
    {
        Database database(Settings.DataFolder / "players.sqlite", "SELECT 1");
        // Runs a query that yields one number, with the open game's id as its parameter. The start
        // value of -1 makes a query without rows fail the equality checks.
        const auto kept = [&](Sql query) {
            std::int64_t bytes = -1;
            database.Run(query, {issued}, [&](const Row& row) { bytes = row.Long(0); });
            return bytes;
        };
        EXPECT_LE(kept("SELECT max(length(snapshot)) FROM game_results WHERE game <> ?"), 64);
        // One more than the list holds, for the result that the fixture's client reported itself.
        EXPECT_EQ(kept("SELECT count(*) FROM game_results WHERE game <> ?"), unopened.size() + 1);
        // The player of the open game, whole.
        EXPECT_EQ(kept("SELECT length(snapshot) FROM game_results WHERE game = ?"), player.size());
    }
    Restart();
    for (const auto& [game, answer] : first) {
        EXPECT_EQ(FinishOnItsOwn(game), answer) << game;
    }

    // Earlier servers kept each result's player whole, and one of them the whole player for a game not open: each is
    // answered as it was kept, also once it has been cut into runs.
    Client.reset();
    Server.reset();
    {
        Database database(Settings.DataFolder / "players.sqlite", "SELECT 1");
        // Rebuilds the table in its earlier form, within one transaction. The rows are first
        // copied with an empty snapshot, because the column allows no null, and then receive the
        // snapshot from the answers given above.
        database.Transact([&] {
            database.Run(
                "CREATE TABLE earlier (player TEXT, game TEXT, snapshot BLOB NOT NULL, has_scoreline INTEGER NOT "
                "NULL, scoreline BLOB NOT NULL, others BLOB NOT NULL, PRIMARY KEY (player, game))");
            database.Run(
                "INSERT INTO earlier SELECT player, game, x'', has_scoreline, scoreline, others FROM game_results");
            for (const auto& [game, answer] : first) {
                // The last invented game gets the whole player, as a server that recorded it for
                // unopened games would have left it.
                const auto whole = game == unopened.back() ? player : snapshotOf(answer);
                database.Run("UPDATE earlier SET snapshot = ? WHERE game = ?", {AsBytes(whole), game});
            }
            database.Run("DROP TABLE game_results");
            database.Run("ALTER TABLE earlier RENAME TO game_results");
            // The layout number stored in the file has to match the rebuilt table, so that the
            // next start brings it up to date.
            database.Run("PRAGMA user_version = 6");
        });
    }
    // The first start converts the file, and the second reads what the conversion wrote.
    for (int opening = 0; opening < 2; ++opening) {
        Restart();
        for (const auto& [game, answer] : first) {
            // Left out here because its stored snapshot was replaced, so it can no longer equal
            // the first answer.
            if (game != unopened.back()) {
                EXPECT_EQ(FinishOnItsOwn(game), answer) << game;
            }
        }
        // The replaced row is answered with the player it was given, although the game was never
        // open, and its repeat gives the same bytes.
        const auto answer = FinishOnItsOwn(unopened.back());
        EXPECT_EQ(snapshotOf(answer), player);
        EXPECT_EQ(FinishOnItsOwn(unopened.back()), answer);
        EXPECT_EQ(silver(), 10);
    }
}

TEST_F(LocalServerTest, StrangersLoggingInAgainAndAgainNeverEraseAPlayerWhoIsConnectedOrInAGame) {
    UsePlainCatalog();
    Gateway::Dto::Request login;
    login.mutable_auth();
    Gateway::Dto::Request find;
    *find.mutable_find_game()->mutable_attributes() = Gateway::ToDtoConversions::ToDto(
        ReadonlyBundle{{KvtBattleDefinitionUtils::GameModePath, static_cast<int>(GameMode::Skirmish)}});
    // Players who have just logged in for the first time, and gone into their first battle.
    const auto newPlayerInBattle = [&](Testing::RawClient& raw) {
        // Returns the new player's token and the id of the game found. Both requests go over the
        // connection passed in, so the caller decides how long the player stays connected.
        raw.SendRequest("login", login);
        const auto token = raw.ReadAnswer()->response().success().auth().authenticated().unused().install_token();
        raw.SendRequest("find", find);
        return std::pair{token.value(), raw.ReadAnswer()->response().success().find_game().local_game_found().id()};
    };
    // This connection stays open to the end of the test, so its player is both connected and in a
    // game.
    Testing::RawClient connected(Server->Port());
    const auto inPlay = newPlayerInBattle(connected);
    // The connection closes when the lambda returns. That leaves a player who is in a game but no
    // longer connected.
    const auto away = [&] {
        Testing::RawClient gone(Server->Port());
        return newPlayerInBattle(gone);
    }();
    // A new player still, kept by its connection alone.
    Testing::RawClient waiting(Server->Port());
    waiting.SendRequest("login", login);
    const auto waitingToken =
        waiting.ReadAnswer()->response().success().auth().authenticated().unused().install_token().value();
    // One stranger more than the bound on new players, so that someone has to be forgotten on the
    // way.
    for (int i = 0; i <= PlayerStore::MaxNewPlayers; ++i) {
        Testing::RawClient stranger(Server->Port());
        stranger.SendRequest("login", login);
        ASSERT_TRUE(stranger.ReadAnswer()->response().success().auth().has_authenticated());
        if (i % 100 == 0) {
            // So that it is never idle for long, however slowly the strangers come.
            waiting.Send({0xFF, 0xFF, 0xFF, 0xFF});
        }
    }
    Gateway::Dto::Request rename;
    rename.mutable_execute_command()->set_transactionid("stays");
    auto& command = *rename.mutable_execute_command()->mutable_command()->mutable_custom();
    command.set_type_full_name(std::string(ChangeNameCommand::TypeName));
    command.set_json(ChangeNameCommand("Waited").ToJson());
    // This connection has asked for nothing since its login. Its player must still be there to be
    // renamed.
    waiting.SendRequest("rename", rename);
    EXPECT_TRUE(waiting.ReadAnswer()->response().has_success());
    TestClient waited(Server->Port());
    // The token is returned unchanged for a player who is known, and the name checked next shows
    // that it was not made anew.
    EXPECT_EQ(waited.LogIn(waitingToken), waitingToken);
    EXPECT_EQ(waited.Profile().Name(), "Waited");
    // Both players log in on fresh connections and are paid for the games they found before the
    // strangers came, so neither the players nor their games were dropped.
    for (const auto& [token, game] : {inPlay, away}) {
        TestClient player(Server->Port());
        EXPECT_EQ(player.LogIn(token), token);
        EXPECT_EQ(player.Finish(game.value(), SkirmishGameStatistics(1, true)).Silver, 10);
        player.Execute<ChangeNameCommand>("Stays");
        EXPECT_EQ(player.Profile().Name(), "Stays");
    }
}

TEST_F(LocalServerTest, AChangeTooLargeToAnswerIsToldAsFailedAndNotKept) {
    UsePlainCatalog();
    Settings.IsDeveloper = true;
    Restart();
    const auto version = Client->OnServer().Version;
    // The command itself would succeed; it is the size of the resulting player that leads to the
    // refusal.
    EXPECT_EQ(ErrorCodeOf([&] { Client->Execute<CheatAddAllModulesCommand>(50'000); }), ErrorCodes::InvalidRequest);
    EXPECT_EQ(Client->OnServer().Version, version);
    EXPECT_TRUE(IsInStep(*Client));
    // Loads the player from the store, to show that the modules were not saved either.
    Restart();
    EXPECT_THAT(Client->Inventory().FindAllModules(), IsEmpty());
}

TEST_F(LocalServerTest, DeviceTokensNeitherOutgrowTheLimitsNorLockThePlayerOut) {
    UsePlainCatalog();
    Settings.IsDeveloper = true;
    Restart();
    // Each on a connection of its own, which has not waited out its time to log in.
    const auto logIn = [&](const std::string& pushToken, const std::string& locale = {}) {
        // Returns 0 for an accepted login, the error code for a refused one and -1 when the server
        // hung up without an answer.
        Testing::RawClient raw(Server->Port());
        Gateway::Dto::Request login;
        auto& auth = *login.mutable_auth();
        auth.mutable_factors()->mutable_install_token()->set_value(Token);
        ProfileAttributes attributes{.PushToken = PushTokenId{PushTokenType::Firebase, pushToken}};
        if (!locale.empty()) {
            attributes.Locale = Locale(locale);
        }
        auth.mutable_profile_attributes()->set_data(
            std::string(AsText(Serializer::ProfileAttributesToBytes(attributes))));
        raw.SendRequest("login", login);
        const auto answer = raw.ReadAnswer();
        return answer && !answer->response().has_error() ? 0 : answer ? answer->response().error().code() : -1;
    };
    EXPECT_EQ(logIn(std::string(RequestLimits::MaxTextSize + 1, 't')), ErrorCodes::InvalidRequest);

    // Up to a few modules short of the largest player that can still be loaded.
    for (int chunk = 10'000; chunk >= 100; chunk /= 10) {
        // Adds modules until the server refuses, then goes on with a tenth of the number: 10,000,
        // 1,000 and 100. At the end there is no room for another 100 of each module.
        while (ErrorCodeOf([&] { Client->Execute<CheatAddAllModulesCommand>(chunk); }) == 0) {
        }
    }
    const auto size = [&] { return Serializer::PlayerToBytes(*Client->OnServer().Snapshot).size(); };
    ASSERT_LE(size(), GameService::MaxPlayerSize);
    // The logins take a while, in which nothing would keep the idle client's connection alive.
    Client.reset();
    for (int device = 0; device < 40; ++device) {
        // One or two digits and MaxTextSize - 3 letters stay within the text limit, and the
        // leading number makes each token new to the player.
        const auto pushToken = std::to_string(device) + std::string(RequestLimits::MaxTextSize - 3, 't');
        EXPECT_EQ(logIn(pushToken), 0) << device;
    }
    Client.emplace(Server->Port());
    Client->LogIn(Token);
    // Forty tokens of about 250 bytes come to some 10 KB. The logins were all accepted, so the
    // bound must hold by leaving tokens out.
    EXPECT_LE(size(), GameService::MaxPlayerSize);

    // Past that, a new token is kept exactly when it still fits, however short, and whatever the last was. The login's
    // own time may weigh a few bytes more or less than the last one's.
    const auto holds = [&](const std::string& pushToken) {
        // Exactly one: a token that was kept twice would count as wrong too.
        return std::ranges::count(Client->OnServer().Snapshot->PushTokenStorage.Tokens,
                                  PushToken{{PushTokenType::Firebase, pushToken}}) == 1;
    };
    // Halves the length down to a single letter, to meet the edge of the kept size from both
    // sides.
    for (int length = RequestLimits::MaxTextSize; length > 0; length /= 2) {
        const auto pushToken = std::string(static_cast<std::size_t>(length), 's');
        // Builds the player as it would be with the token added, to predict from its size whether
        // the server will keep it.
        auto grown = *Client->OnServer().Snapshot;
        grown.PushTokenStorage.Tokens.push_back({{PushTokenType::Firebase, pushToken}});
        // Both sizes are made signed first, because the difference is negative once the token does
        // not fit.
        const auto room = static_cast<std::int64_t>(GameService::MaxKeptSize) -
                          static_cast<std::int64_t>(Serializer::PlayerSize(grown));
        EXPECT_EQ(logIn(pushToken), 0) << length;
        // Within 16 bytes of the edge the login's own time could tip the balance, so those lengths
        // are only checked for an accepted login.
        if (std::abs(room) > 16) {
            EXPECT_EQ(holds(pushToken), room > 0) << length;
        }
    }
    // Nor does what a login keeps of its own take the player past the bound: its time, and the longest locale.
    for (int again = 0; again < 4; ++again) {
        // The letter alternates, so each login brings a locale that differs from the one before
        // and cannot pass as unchanged.
        EXPECT_EQ(logIn("s", std::string(RequestLimits::MaxTextSize, again % 2 == 0 ? 'l' : 'm')), 0);
        EXPECT_LE(size(), GameService::MaxPlayerSize) << again;
    }
    Restart();
    EXPECT_LE(size(), GameService::MaxPlayerSize);
    EXPECT_TRUE(IsInStep(*Client));
}

TEST_F(LocalServerTest, APlayerAnEarlierServerLetGrowPastTheKeptSizeStillDoesAllThatDoesNotGrowIt) {
    UsePlainCatalog();
    Client->Execute<ChangeNameCommand>("Grown1");
    // Starts 300 bytes over the kept size. The check after it allows for the last token not
    // filling the room to the byte.
    GrowAsAnEarlierServerCould(GameService::MaxKeptSize + 300);
    const auto size = [&] { return Serializer::PlayerSize(*Client->OnServer().Snapshot); };
    ASSERT_GT(size(), GameService::MaxKeptSize + 100);

    // Each step from the player as the one before left it, the refused ones included.
    const struct {
        std::string Name;
        bool IsAnswered;
    } renames[] = {
        {"Grown2", true}, {"Grown", true}, {"Grown", true}, {"Grown12", false},
        {"Grew1", true},  {"Gr", true},    {"Grew", false},
    };
    // Nothing is read between a refusal and the next rename, which finds the player as the refusal left it.
    auto before = size();
    // Traced by length: "Grown1" to "Grown2" keeps it, "Grown" shortens it, and "Grown" again
    // leaves it. "Grown12" is longer and refused. "Grew1" is as long as "Grown", "Gr" is shorter,
    // and "Grew" is longer than "Gr" and refused, so the player ends as "Gr".
    for (int n = 0; const auto& [name, isAnswered] : renames) {
        // Each rename has an id of its own, so the second "Grown" is a new command and not a
        // repeat of the first.
        const auto id = TransactionId("r" + std::to_string(n++));
        const auto rename = [&] { return Client->Await(Client->Api().ExecuteF(ChangeNameCommand(name), id)); };
        if (!isAnswered) {
            EXPECT_EQ(ErrorCodeOf([&] { (void)rename(); }), ErrorCodes::InvalidRequest) << name;
            continue;
        }
        const auto answer = rename();
        EXPECT_EQ(Client->OnServer().Snapshot->Profile.Name, name);
        EXPECT_LE(size(), before) << name;
        // The next rename is measured against the size reached here, so room that was once given
        // up cannot be taken back.
        before = size();
        // Its repeat is answered as it was the first time, also once a refusal has made the server read it again.
        EXPECT_EQ(Client->Await(Client->Api().ExecuteF(ChangeNameCommand(name), id)), answer) << name;
    }
    // A game's result adds to what the player holds, which nothing may do past the kept size.
    EXPECT_EQ(ErrorCodeOf([&] { Skirmish(true); }), ErrorCodes::InvalidRequest);
    Restart();
    EXPECT_EQ(Client->Profile().Name(), "Gr");
    // The player is still over the kept size after a restart: loading does not cut down what was
    // already there.
    EXPECT_GT(size(), GameService::MaxKeptSize);
    EXPECT_TRUE(IsInStep(*Client));
}

TEST_F(LocalServerTest, AResultRefusedAfterItChangedMoreThanThePageCacheHoldsLeavesEveryOtherCommitAlsoAfterACrash) {
    UsePlainCatalog();
    // A byte short of the kept size, which any reward of a game would pass.
    GrowAsAnEarlierServerCould(GameService::MaxKeptSize - 1);
    const auto size = [&] { return Serializer::PlayerSize(*Client->OnServer().Snapshot); };
    // Makes sure that the player really was filled to the edge, as the test would otherwise show
    // nothing.
    ASSERT_GT(size(), GameService::MaxKeptSize - 100);
    // Renames that keep its size bring the player to the version before a snapshot, so that its result writes a
    // snapshot of nearly 1 MB over the one before, whose pages are zeroed as they are freed, and nearly 1 MB of runs
    // that no result kept before: more than the 2,000 KiB of pages that the cache holds, and then refused, as the
    // player would grow past the kept size.
    const auto first = Client->Profile().Name();
    // Changes just the last letter, "P123" to "P12X" for example, and takes "Y" if an "X" is there
    // already. The length stays the same, which lets the player be renamed without growing.
    const auto other = first.substr(0, first.size() - 1) + (first.back() == 'X' ? 'Y' : 'X');
    const auto refuseResult = [&] {
        // Opened without keeping the battle's definition in the player as the game would, which would grow it.
        const auto game = std::get<Gateway::LocalGameFoundResult>(
                              Client->Await(Client->Api().FindGameF(
                                  LobbyId("main-lobby"), {{"game_mode", static_cast<int>(GameMode::Skirmish)}})))
                              .Id.Value();
        // Renames back and forth until the next version is a multiple of the snapshot interval:
        // with an interval of 50, it would stop at version 49.
        while ((Client->OnServer().Version.Value() + 1) % PlayerStore::SnapshotInterval != 0) {
            Client->Execute<ChangeNameCommand>(Client->Profile().Name() == first ? other : first);
        }
        const auto before = Client->OnServer().Version;
        EXPECT_EQ(ErrorCodeOf([&] { Client->Finish(game, SkirmishGameStatistics(99, true)); }),
                  ErrorCodes::InvalidRequest);
        // The refused result must leave neither a new version nor a larger player.
        EXPECT_EQ(Client->OnServer().Version, before);
        EXPECT_LE(size(), GameService::MaxKeptSize);
    };
    // Honest players commit beside the refusals, each on a connection and a thread of its own.
    constexpr int Honest = 3;
    constexpr int Renames = 30;
    // What an honest player needs for the checks later: the token to come back with and the first
    // answer to each rename.
    struct Played {
        std::string Token;
        std::vector<Transaction> Answers;
    };
    // Given its full size before the threads start. Each thread writes to its own element alone,
    // and no element moves, so no lock is needed.
    std::vector<Played> played(Honest);
    {
        // The threads join when this block ends, before anything reads their answers.
        std::vector<std::jthread> honest;
        for (int index = 0; index < Honest; ++index) {
            honest.emplace_back([&, index] {
                TestClient client(Server->Port());
                played[index].Token = client.LogIn();
                for (int n = 0; n < Renames; ++n) {
                    const auto id = TransactionId("h" + std::to_string(index) + "-" + std::to_string(n));
                    // The names are index * 100 + n, so player 1 goes from "H100" to "H129" and no
                    // two players share one.
                    played[index].Answers.push_back(
                        client.Execute(std::make_shared<ChangeNameCommand>("H" + std::to_string(index * 100 + n)), id));
                }
            });
        }
        // Runs on the test's own thread with the fixture's client, while the others commit to the
        // same database.
        for (int refused = 0; refused < 3; ++refused) {
            refuseResult();
        }
    }
    // The state that is expected later, taken after the last refusal and before the files are
    // copied.
    const auto big = Client->OnServer();
    const auto name = Client->Profile().Name();
    // Copied while the server is still running, so nothing has been tidied up by an orderly stop.
    const auto crashed = Testing::CopyAsACrashLeavesIt(Settings.DataFolder / "players.sqlite", Folder / "crashed");

    // Each player as it was left, and every honest answer's repeat answered as the first time: by the running server,
    // once it started again, and by one started on the files as a kill at that moment would have left them.
    const auto check = [&](const std::string& when) {
        EXPECT_EQ(Client->Profile().Name(), name) << when;
        // Restart logs the player in, which adds one version. The copied files know nothing of the
        // restart before them, so the count is one there as well.
        EXPECT_EQ(Client->OnServer().Version.Value(), big.Version.Value() + (when == "running" ? 0 : 1)) << when;
        for (int index = 0; index < Honest; ++index) {
            TestClient client(Server->Port());
            client.LogIn(played[index].Token);
            EXPECT_EQ(client.Profile().Name(), "H" + std::to_string(index * 100 + Renames - 1)) << when;
            // The first and the last rename stand for all: the oldest answer and the newest one.
            for (const int n : {0, Renames - 1}) {
                const auto id = TransactionId("h" + std::to_string(index) + "-" + std::to_string(n));
                // "Again" is sent under an old id. If the answer had been lost, the command would
                // run and return another transaction.
                EXPECT_EQ(client.Execute(std::make_shared<ChangeNameCommand>("Again"), id), played[index].Answers[n])
                    << when << " " << index << " " << n;
            }
            EXPECT_TRUE(IsInStep(client)) << when;
        }
    };
    check("running");
    Restart();
    check("started again");
    Client.reset();
    Server.reset();
    // Points the server at the copied files instead of its own; the copy's path names the
    // database, so its folder is one step up.
    Settings.DataFolder = crashed.parent_path();
    Restart();
    check("after a crash");
}

TEST_F(LocalServerTest, ALoginKeepsItsLocaleOnlyWhereItLeavesThePlayerWithinTheBound) {
    UsePlainCatalog();
    // About 100 bytes remain under the bound: too few for a locale of 256 letters, but enough for
    // one of two.
    GrowAsAnEarlierServerCould(GameService::MaxPlayerSize - 100);
    const auto size = [&] { return Serializer::PlayerSize(*Client->OnServer().Snapshot); };
    ASSERT_GT(size(), GameService::MaxPlayerSize - 200);
    Client.reset();
    const auto logIn = [&](const std::string& locale) {
        Testing::RawClient raw(Server->Port());
        Gateway::Dto::Request login;
        auto& auth = *login.mutable_auth();
        auth.mutable_factors()->mutable_install_token()->set_value(Token);
        auth.mutable_profile_attributes()->set_data(
            std::string(AsText(Serializer::ProfileAttributesToBytes({.Locale = Locale(locale)}))));
        raw.SendRequest("login", login);
        const auto answer = raw.ReadAnswer();
        return answer && !answer->response().has_error() ? 0 : answer ? answer->response().error().code() : -1;
    };
    // On a connection of its own each, the first as the player's first login since the server started.
    const std::string longest(RequestLimits::MaxTextSize, 'l');
    // The long locale is tried both before and after a short one that was kept, to show that a
    // locale left out does not stop a later one.
    for (const auto& [locale, isKept] : {std::pair{longest, false}, {"fr", true}, {longest, false}, {"de", true}}) {
        // The login succeeds in any case; what does not fit is left out without an error.
        EXPECT_EQ(logIn(locale), 0) << locale;
        Client.emplace(Server->Port());
        Client->LogIn(Token);
        EXPECT_LE(size(), GameService::MaxPlayerSize) << locale;
        // The fixture's client logs in without a long locale of its own, so what is read here was
        // left by the raw login.
        EXPECT_EQ(Client->OnServer().Snapshot->Profile.Locale == Some(Locale(locale)), isKept) << locale;
        Client.reset();
    }
    Restart();
    EXPECT_LE(size(), GameService::MaxPlayerSize);
    EXPECT_TRUE(IsInStep(*Client));
}

TEST_F(LocalServerTest, NothingWorksWithoutAKnownTokenAndNoTokenIsStored) {
    UsePlainCatalog();
    TestClient stranger(Server->Port());
    // Asked before any login. The same request is made again after a failed one, which must not
    // leave the connection half logged in.
    EXPECT_EQ(ErrorCodeOf([&] { stranger.OnServer(); }), ErrorCodes::NotAuthenticated);
    // The text would change a query that was put together from strings. It must be turned down as
    // an unknown token like any other.
    EXPECT_TRUE(std::get<Gateway::AuthResult::BadFactors>(stranger.TryLogIn("' OR 1=1 --")).Invalid.InstallToken);
    EXPECT_EQ(ErrorCodeOf([&] { stranger.OnServer(); }), ErrorCodes::NotAuthenticated);

    // Searches the raw bytes of all files in the data folder, while the server runs, for the token
    // that the fixture's player logs in with.
    for (const auto& file : std::filesystem::directory_iterator(Settings.DataFolder)) {
        EXPECT_EQ(Files::Read(file).find(Token), std::string::npos) << file;
    }
}

TEST_F(LocalServerTest, VersionRisesOnlyWithEventsAndHistorySurvivesSnapshots) {
    UsePlainCatalog();
    // The first login makes version 1, so each change that follows adds one to it.
    EXPECT_EQ(Client->OnServer().Version.Value(), 1);
    // Goes five changes past a snapshot, so that the load after the restart needs both the
    // snapshot and the changes that follow it.
    constexpr int Changes = PlayerStore::SnapshotInterval + 5;
    for (int i = 1; i <= Changes; ++i) {
        Client->Execute<UpdateBattleProgressCommand>("g", 1, i);
    }
    // Sets the progress to the value that it already has. Nothing changes, so there are no events
    // and no new version.
    EXPECT_THAT(Client->Execute<UpdateBattleProgressCommand>("g", 1, Changes).Events, IsEmpty());
    EXPECT_EQ(Client->OnServer().Version.Value(), 1 + Changes);

    Restart();
    EXPECT_EQ(BattleUtils::GetBattleProgressItem(Client->Profile(), Client->Inventory())->Progress(), Changes);
}

TEST_F(LocalServerTest, ADatabaseOfAnEarlierServerKeepsItsHistoryItsAnswersAndItsGames) {
    UsePlainCatalog();
    const auto game = Client->FindGame(GameMode::Skirmish).GameId;
    // Returns the bare transaction, so that the same result can be sent again later and compared
    // with the first.
    const auto finish = [&] {
        return Client->Await(Client->Api().SaveGameResultF(GameId(game), {}, SkirmishGameStatistics(1, true)))
            .Transaction;
    };
    const auto finished = finish();
    ASSERT_THAT(finished.Events, Not(IsEmpty()));
    // The result's repeat as it is answered, with the player as the game recorded it.
    const auto answered = FinishOnItsOwn(game);
    // Filled with the player as the first answer recorded it, which is later written into the
    // rebuilt results table.
    std::string recorded;
    {
        Gateway::Dto::Response response;
        ASSERT_TRUE(response.ParseFromString(answered));
        const auto& participants = response.success().get_game_result_for_post_combat().results().participants();
        ASSERT_EQ(participants.size(), 1);
        recorded = participants[0].player_snapshot().data();
    }
    Restart();
    // Past a snapshot, so that a load replays the last few.
    constexpr int Changes = PlayerStore::SnapshotInterval + 5;
    for (int i = 1; i <= Changes; ++i) {
        Client->Execute<UpdateBattleProgressCommand>("g", 1, i);
    }
    // This rename is the command whose row takes on the various ids below.
    const auto id = TransactionId::Generate();
    const auto renamed = Client->Execute(std::make_shared<ChangeNameCommand>("Named"), id);
    // As earlier servers kept them. Layout 0: rows apart from their keys, an index of each player's changes, and the
    // transaction of an issued game under a prefix. 1: rows in the tree of their keys, and the game's under its bare
    // id. 2: rows in the order they were saved, without a key. 3: those numbered rows with the game's under the prefix,
    // a unique index of the keys and one of each player's changes. 4: each player's rows together in the order of their
    // versions, where only a check in front of the table kept a second change under one version out. 5: a change's
    // key its version alone, and the game's under the prefix again, or, where the server of that layout brought an
    // earlier file to it, still under the bare id. In each, a command could take one form of an issued game's id as
    // an ordinary id then, and the two rows may lie under one key or under two.
    struct Earlier {
        // The layout number, the form in which the issued game's row is keyed, and the id under
        // which the rename is stored.
        int Layout;
        bool IsGamePrefixed;
        std::string Command;
    };
    // The rename takes an id of its own once, and otherwise a form of the game's id, sometimes the
    // very form that the game's row has.
    const Earlier layouts[] = {
        {1, false, id.Value()},
        {1, false, "game:" + game},
        {2, false, "game:" + game},
        {2, false, game},
        {2, true, "game:" + game},
        {0, true, game},
        {3, true, game},
        {4, true, game},
        {5, true, game},
        {5, false, "game:" + game},
    };
    // Each round starts from the file that the round before left, brought up to date by its
    // restart. The rows are found by their versions, as their ids change from round to round.
    for (const auto& [layout, isGamePrefixed, command] : layouts) {
        const auto what = std::to_string(layout) + " " + command;
        Client.reset();
        Server.reset();
        {
            Database database(Settings.DataFolder / "players.sqlite", "SELECT 1");
            database.Transact([&] {
                // The index must go first, since the two updates may give the game and the rename
                // one and the same id.
                database.Run("DROP INDEX transaction_keys");
                // Each row is told by its version, in whichever form the server kept it.
                database.Run(
                    "UPDATE transactions SET id = ? WHERE is_change = 1 AND version_after = ?",
                    {isGamePrefixed ? "game:" + game : std::string(game), finished.VersionAfterExecution.Value()});
                database.Run("UPDATE transactions SET id = ? WHERE is_change = 1 AND version_after = ?",
                             {command, renamed.VersionAfterExecution.Value()});
                if (layout == 5) {
                    database.Run(
                        "CREATE TABLE earlier (player TEXT NOT NULL, is_change INTEGER NOT NULL, version_after INTEGER "
                        "NOT NULL, tie TEXT NOT NULL DEFAULT '', id TEXT NOT NULL, version_before INTEGER NOT NULL, "
                        "created_at INTEGER NOT NULL, events BLOB NOT NULL, attributes BLOB NOT NULL, CHECK (tie = "
                        "iif(is_change, '', id)), PRIMARY KEY (player, is_change, version_after, tie)) WITHOUT ROWID");
                } else if (layout == 4) {
                    database.Run(
                        "CREATE TABLE earlier (player TEXT NOT NULL, is_change INTEGER NOT NULL, version_after INTEGER "
                        "NOT NULL, id TEXT NOT NULL, version_before INTEGER NOT NULL, created_at INTEGER NOT NULL, "
                        "events BLOB NOT NULL, attributes BLOB NOT NULL, PRIMARY KEY (player, is_change, "
                        "version_after, id)) WITHOUT ROWID");
                } else if (layout == 0) {
                    database.Run(
                        "CREATE TABLE earlier (player TEXT, id TEXT, version_before INTEGER NOT NULL, version_after "
                        "INTEGER NOT NULL, created_at INTEGER NOT NULL, events BLOB NOT NULL, attributes BLOB NOT "
                        "NULL, PRIMARY KEY (player, id))");
                } else if (layout == 1) {
                    database.Run(
                        "CREATE TABLE earlier (player TEXT, id TEXT, version_before INTEGER NOT NULL, version_after "
                        "INTEGER NOT NULL, created_at INTEGER NOT NULL, events BLOB NOT NULL, attributes BLOB NOT "
                        "NULL, PRIMARY KEY (player, id)) WITHOUT ROWID");
                } else {
                    database.Run(
                        "CREATE TABLE earlier (sequence INTEGER PRIMARY KEY, player TEXT NOT NULL, id TEXT NOT NULL, "
                        "version_before INTEGER NOT NULL, version_after INTEGER NOT NULL, created_at INTEGER NOT "
                        "NULL, events BLOB NOT NULL, attributes BLOB NOT NULL)");
                }
                // Copies the rows into the columns that the layout has. Where a layout marks
                // changes and the source is read without that mark, a row is a change if its
                // version rose.
                if (layout == 5) {
                    database.Run(
                        "INSERT INTO earlier SELECT player, is_change, version_after, tie, id, version_before, "
                        "created_at, events, attributes FROM transactions");
                } else if (layout == 4) {
                    database.Run(
                        "INSERT INTO earlier SELECT player, version_after > version_before, version_after, id, "
                        "version_before, created_at, events, attributes FROM transactions");
                } else {
                    database.Run(
                        "INSERT INTO earlier (player, id, version_before, version_after, created_at, events, "
                        "attributes) SELECT player, id, version_before, version_after, created_at, events, attributes "
                        "FROM transactions ORDER BY player, version_after");
                }
                // The new table takes the old one's name only after the copying, as the copy reads
                // from the old one.
                database.Run("DROP TABLE transactions");
                database.Run("ALTER TABLE earlier RENAME TO transactions");
                // Those servers kept the whole player in each result.
                database.Run(
                    "CREATE TABLE earlier (player TEXT, game TEXT, snapshot BLOB NOT NULL, has_scoreline INTEGER NOT "
                    "NULL, scoreline BLOB NOT NULL, others BLOB NOT NULL, PRIMARY KEY (player, game))");
                database.Run(
                    "INSERT INTO earlier SELECT player, game, ?, has_scoreline, scoreline, others FROM game_results",
                    {AsBytes(recorded)});
                database.Run("DROP TABLE game_results");
                database.Run("ALTER TABLE earlier RENAME TO game_results");
                // Adds what is peculiar to each layout: its indexes, its odd rows and its number.
                // The insert for layout 5 ignores a conflict, because the second round of that
                // layout may find the row already there.
                if (layout == 5) {
                    // A result of a game never issued, which that server kept only for what it changed.
                    database.Run(
                        "INSERT OR IGNORE INTO transactions SELECT player, 0, version_before, 'game:x@2', 'game:x@2', "
                        "version_before, created_at, events, attributes FROM transactions WHERE is_change = 1 AND "
                        "version_after = ?",
                        {finished.VersionAfterExecution.Value()});
                    database.Run("CREATE UNIQUE INDEX transaction_keys ON transactions (player, id)");
                    database.Run("PRAGMA user_version = 5");
                } else if (layout == 4) {
                    // A twin of the rename under its version, which the rename's id sorts before.
                    database.Run(
                        "INSERT INTO transactions SELECT player, is_change, version_after, 'twin', version_before, "
                        "created_at, events, attributes FROM transactions WHERE id = ?",
                        {command});
                    database.Run("CREATE UNIQUE INDEX transaction_keys ON transactions (player, id)");
                    database.Run("PRAGMA user_version = 4");
                } else if (layout == 0) {
                    database.Run(
                        "CREATE UNIQUE INDEX changes ON transactions (player, version_after) WHERE version_after > "
                        "version_before");
                    database.Run("PRAGMA user_version = 0");
                } else if (layout == 3) {
                    database.Run("CREATE UNIQUE INDEX transaction_keys ON transactions (player, id)");
                    database.Run(
                        "CREATE UNIQUE INDEX changes_of_players ON transactions (player, version_after) WHERE "
                        "version_after > version_before");
                    database.Run("PRAGMA user_version = 3");
                } else if (layout == 1) {
                    database.Run("PRAGMA user_version = 1");
                } else {
                    database.Run("PRAGMA user_version = 2");
                }
            });
            // Counts the rows under one id, to check that the file really is in the state that the
            // round is about.
            const auto count = [&](const std::string& key) {
                int rows = 0;
                database.Run("SELECT count(*) FROM transactions WHERE id = ?", {key},
                             [&](const Row& row) { rows = row.Int(0); });
                return rows;
            };
            // With a prefixed game and the command "game:" + id there are two rows under the
            // prefix and none under the bare id. With neither form taken by the command, there is
            // a single row.
            ASSERT_EQ(count("game:" + game), (isGamePrefixed ? 1 : 0) + (command == "game:" + game ? 1 : 0)) << what;
            ASSERT_EQ(count(game), (isGamePrefixed ? 0 : 1) + (command == game ? 1 : 0)) << what;
        }
        Restart();
        // Taken after the restart's login, so that the repeats below can be shown to add nothing.
        const auto version = Client->OnServer().Version;

        EXPECT_EQ(BattleUtils::GetBattleProgressItem(Client->Profile(), Client->Inventory())->Progress(), Changes);
        EXPECT_EQ(Client->Profile().Name(), "Named");
        // The rename's repeat must find the rename and not the game's row, even where both lay
        // under the same id.
        EXPECT_EQ(Client->Await(Client->Api().ExecuteF(ChangeNameCommand("Other"), TransactionId(command))), renamed)
            << what;
        // And the game's repeat must find the result, though the command holds the game's id.
        EXPECT_EQ(finish(), finished) << what;
        if (layout == 4) {
            // The twin made no version of its own, but its id still answers with the rename's
            // transaction.
            EXPECT_EQ(Client->Await(Client->Api().ExecuteF(ChangeNameCommand("Other"), TransactionId("twin"))),
                      renamed);
            EXPECT_EQ(Client->Profile().Name(), "Named");
        }
        EXPECT_EQ(Client->OnServer().Version, version) << what;
        // A login of its own, which changes the player's version.
        EXPECT_EQ(FinishOnItsOwn(game), answered) << what;
    }
    // Kept for its changes alone, it answers no command that takes its id.
    Restart();
    Client->Execute(std::make_shared<ChangeNameCommand>("Later"), TransactionId("game:x@2"));
    Restart();
    // The command ran although a stored row had its id, and the second restart shows that it was
    // saved.
    EXPECT_EQ(Client->Profile().Name(), "Later");
    // Looks into the schema itself: the earlier indexes must be gone, and the table must have the
    // current primary key.
    EXPECT_EQ(CountAfterStop(
                  "SELECT count(*) FROM sqlite_master WHERE name IN ('changes', 'changes_of_players') OR (name = "
                  "'transactions' "
                  "AND sql NOT LIKE '%PRIMARY KEY (player, is_change, version_after, tie_kind, tie)) WITHOUT ROWID')"),
              0);
    // The count is one only if the index is unique and covers player, kind and id, which lets a
    // game and a command share an id.
    EXPECT_EQ(CountAfterStop("SELECT count(*) FROM sqlite_master WHERE name = 'transaction_keys' AND sql LIKE "
                             "'CREATE UNIQUE INDEX%(player, kind, id)'"),
              1);
}

TEST_F(LocalServerTest, AKeylessEarlierFileWhereACommandTookTheKeyOfAGameNeverIssuedOpensAndKeepsEachAnswer) {
    UsePlainCatalog();
    // Two rows that a result of a game never issued wrote, each of what hooks wrote alone, under the key that names the
    // version it made; and under each key a command that a client sent in upper case, which the server of that layout
    // kept in lower case: one that changed the player later, one that changed nothing at that very version.
    const auto progressed = Client->Execute<UpdateBattleProgressCommand>("g", 1, 1);
    // A new player is at version 1, so the progress makes version 2 and this id is "game:x@2".
    const auto first = "game:x@" + std::to_string(progressed.VersionAfterExecution.Value());
    const auto renamed = Client->Execute(std::make_shared<ChangeNameCommand>("Named"), TransactionId(first));
    const auto progressedAgain = Client->Execute<UpdateBattleProgressCommand>("g", 1, 2);
    const auto second = "game:y@" + std::to_string(progressedAgain.VersionAfterExecution.Value());
    // Sets the progress to the value it has, so the transaction has no events and stands at the
    // same version as the change before it.
    const auto unchanged =
        Client->Execute(std::make_shared<UpdateBattleProgressCommand>("g", 1, 2), TransactionId(second));
    ASSERT_THAT(unchanged.Events, IsEmpty());
    const auto version = Client->OnServer().Version;
    Client.reset();
    Server.reset();
    {
        // Layout 2: rows in the order they were saved, numbered, without a key.
        Database database(Settings.DataFolder / "players.sqlite", "SELECT 1");
        database.Transact([&] {
            database.Run("DROP INDEX transaction_keys");
            // Gives each progress row the id that a command has as well. The rows are picked by
            // version and by being a change, so the unchanged command at the same version is not
            // touched.
            for (const auto& [key, made] : {std::pair{first, progressed}, {second, progressedAgain}}) {
                database.Run("UPDATE transactions SET id = ? WHERE is_change = 1 AND version_after = ?",
                             {key, made.VersionAfterExecution.Value()});
            }
            Testing::KeepTransactionsAsSecondLayout(database);
        });
        for (const auto& key : {first, second}) {
            int rows = 0;
            database.Run("SELECT count(*) FROM transactions WHERE id = ?", {key},
                         [&](const Row& row) { rows = row.Int(0); });
            // Two rows under each id are the clash that the start has to resolve.
            ASSERT_EQ(rows, 2) << key;
        }
    }
    // Opens the earlier file first and the converted one second.
    for (int run = 0; run < 2; ++run) {
        Restart();
        const auto loggedIn = Client->OnServer().Version;
        // The login raised the version, so the repeats are compared with this later number.
        EXPECT_GT(loggedIn, version);
        EXPECT_EQ(Client->Profile().Name(), "Named");
        EXPECT_EQ(BattleUtils::GetBattleProgressItem(Client->Profile(), Client->Inventory())->Progress(), 2);
        // Each command's repeat, in either case, is answered as the first time, and changes nothing.
        EXPECT_EQ(
            Client->Execute(std::make_shared<ChangeNameCommand>("Other"), TransactionId("GAME:X@" + first.substr(7))),
            renamed);
        // A progress of 5 would change the player if it ran, so an answer without events shows
        // that the stored one was found.
        EXPECT_EQ(Client->Execute(std::make_shared<UpdateBattleProgressCommand>("g", 1, 5), TransactionId(second)),
                  unchanged);
        EXPECT_EQ(Client->Profile().Name(), "Named");
        EXPECT_EQ(Client->OnServer().Version, loggedIn);
        EXPECT_TRUE(IsInStep(*Client));
    }
}

TEST_F(LocalServerTest, CatalogOverTheFrameLimitArrivesOnceAndRemovedPartsAreEmptied) {
    UsePlainCatalog();
    // This part alone is larger than 2 MB, so it cannot travel in a single frame.
    Files::Replace(Settings.CatalogFolder / "big.json", R"({"settings":{"t":")" + std::string(2'100'000, 'x') + "\"}}");
    Restart();
    const auto catalog = Client->Catalog();
    EXPECT_EQ(catalog->Settings().GetString("t", "").size(), 2'100'000);

    // Three kinds of known part: one held in its current version, which is left out of the answer,
    // one held in an old version, which is sent, and one that the catalog lacks, which comes back
    // empty.
    const auto parts = Client->Await(Client->Api().GetCatalogPartsF({{CatalogPartId("big"), catalog->Version()},
                                                                     {CatalogPartId("all"), CatalogVersion(0)},
                                                                     {CatalogPartId("gone"), CatalogVersion(0)}}));
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].Id(), CatalogPartId("all"));
    EXPECT_THAT(parts[1].ItemBlueprints(), IsEmpty());
}

TEST_F(LocalServerTest, HundredClientsAtOnceEachEndConsistent) {
    UsePlainCatalog();
    constexpr int Clients = 100;
    // Every tenth plays the fixture's player, so that connections also compete for one.
    const auto play = [&](int index) {
        // Every second client packs its messages, so that both forms reach the server at the same
        // time.
        TestClient client(Server->Port(), /*compress=*/index % 2 == 1);
        const bool isShared = index % 10 == 0;
        client.LogIn(isShared ? Token : "");
        // Each client finishes the game that it found itself, so the reward is due even where ten
        // of them play one player.
        EXPECT_EQ(client.Finish(client.FindGame(GameMode::Skirmish).GameId, SkirmishGameStatistics(1, true)).Silver,
                  10);
        client.Execute<ChangeNameCommand>(std::to_string(index));
        // The shared player may be renamed by another connection at any moment, so its name and
        // state are not checked here.
        EXPECT_TRUE(isShared || (IsInStep(client) && client.Profile().Name() == std::to_string(index)));
    };
    {
        // The threads join at the end of the block, so the checks after it see all the games
        // finished.
        std::vector<std::jthread> threads;
        for (int index = 0; index < Clients; ++index) {
            threads.emplace_back(play, index);
        }
    }
    // The fixture's own connection lay idle meanwhile, on a slow build past the bound that closes an idle one: it comes
    // back as the game would.
    Client.emplace(Server->Port());
    EXPECT_EQ(Client->LogIn(Token), Token);
    Client->Execute<ChangeNameCommand>("Last");
    EXPECT_TRUE(IsInStep(*Client));
    // Ten of the hundred clients play this player, and each wins 10 silver: 100 in all, the same
    // number as the clients. A lost update would leave less.
    EXPECT_EQ(Silver(), Clients);
}

TEST_F(LocalServerTest, RefusesToStartWithAClearMessage) {
    UsePlainCatalog();
    // Returns a function that starts a second server beside the fixture's and ends it at once if
    // it starts. The settings are copied into it, since it runs after this call.
    const auto start = [](LocalServerSettings settings) { return [=] { const LocalServer second(settings); }; };
    EXPECT_THAT(start(Settings), ThrowsMessage<Exception>(HasSubstr("is in use by another server")));
    // Another data folder, so that the port already taken by the fixture's server is the only
    // obstacle.
    EXPECT_THAT(start({.DataFolder = Folder / "other", .Port = Server->Port()}),
                ThrowsMessage<Exception>(HasSubstr("Can't listen on 127.0.0.1:")));
    EXPECT_THAT(start({.DataFolder = Folder / "other", .CatalogFolder = Folder / "none"}),
                ThrowsMessage<Exception>(HasSubstr("is broken")));
    // Empty settings name no data folder, which is refused instead of falling back to some default
    // place.
    EXPECT_THAT(start({}), ThrowsMessage<Exception>(HasSubstr("The data folder must be named")));
}

}  // namespace
}  // namespace Korvath::Server
