#include <fstream>
#include <map>

#include <gmock/gmock.h>

#include "backend/serialization/serializer.h"
#include "game_model/battle/game_results.h"
#include "game_model/commands/commands.h"
#include "host/server/local_server.h"
#include "host/server/storage/player_store.h"
#include "host/server/support/earlier_layouts.h"
#include "host/server/support/raw_client.h"
#include "host/server/support/test_client.h"
#include "platform/type_name.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

using namespace Backend;
using namespace GameModel;

/// A data folder that an earlier server wrote, with the catalog it served and what it answered to each repeat, copied
/// so that the copy may be changed.
class EarlierFile {
public:
    explicit EarlierFile(const std::string& name) {
        const auto from = std::filesystem::path(KORVATH_EARLIER_FILES) / name;
        std::filesystem::copy(from, _folder.Path(), std::filesystem::copy_options::recursive);
        std::ifstream answers(_folder / "answers.txt");
        for (std::string kind, key; answers >> kind >> key;) {
            if (kind == "command" || kind == "game") {
                std::string hex;
                answers >> hex;
                const auto bytes = TryFromHex(hex);
                EXPECT_TRUE(bytes) << key;
                (kind == "command" ? Commands : Games)[key] = std::string(AsText(*bytes));
            } else if (kind == "player") {
                const auto bytes = TryFromHex(key);
                EXPECT_TRUE(bytes);
                Player = Serializer::PlayerFromBytes(*bytes);
            } else {
                (kind == "token" ? Token : Newcomer) = key;
            }
        }
        EXPECT_FALSE(Commands.empty());
        EXPECT_FALSE(Games.empty());
    }

    [[nodiscard]] LocalServerSettings Settings() const {
        return {.DataFolder = _folder / "data", .CatalogFolder = _folder / "catalog"};
    }

    std::string Token;
    std::string Newcomer;
    /// Each repeat's answer, by the command's transaction id or the game's id, as it was sent.
    std::map<std::string, std::string> Commands;
    std::map<std::string, std::string> Games;
    /// The player as it was last asked for.
    PlayerSnapshot Player;

private:
    Testing::TempFolder _folder;
};

/// Logged in on a connection of its own, which sends each repeat as the first was sent and gives the answer's bytes.
class Repeats {
public:
    Repeats(int port, const std::string& token) : _raw(port) {
        Gateway::Dto::Request login;
        login.mutable_auth()->mutable_factors()->mutable_install_token()->set_value(token);
        _raw.SendRequest("login", login);
        EXPECT_TRUE(_raw.ReadAnswer()->response().success().auth().has_authenticated());
    }

    /// A rename to another name, which its repeat must not make.
    std::string Command(const std::string& id) {
        Gateway::Dto::Request request;
        auto& command = *request.mutable_execute_command();
        command.mutable_command()->mutable_custom()->set_type_full_name(std::string(ChangeNameCommand::TypeName));
        command.mutable_command()->mutable_custom()->set_json(ChangeNameCommand("Other").ToJson());
        command.set_transactionid(id);
        return Send(request);
    }

    /// A won skirmish's result.
    std::string Game(const std::string& id) {
        Gateway::Dto::Request request;
        auto& save = *request.mutable_save_game_result();
        save.mutable_game_id()->set_value(id);
        const SkirmishGameStatistics statistics(1, true);
        save.set_statistics_type_name(std::string(ShortTypeName(statistics.TypeFullName())));
        save.set_statistics_json(statistics.ToJson());
        return Send(request);
    }

private:
    std::string Send(const Gateway::Dto::Request& request) {
        _raw.SendRequest("again", request);
        const auto answer = _raw.ReadAnswer();
        return answer ? answer->response().SerializeAsString() : std::string();
    }

    Testing::RawClient _raw;
};

TEST(EarlierFileTest, AFileThatKeptResultsInRunsAndFoldedLoginsOpensAndAnswersEachRepeatAsItFirstDid) {
    const EarlierFile earlier("results_in_runs");
    // Twice: once as the file was, once as its first opening left it.
    for (int opening = 0; opening < 2; ++opening) {
        const LocalServer server(earlier.Settings());
        {
            Repeats repeats(server.Port(), earlier.Token);
            for (const auto& [id, answer] : earlier.Commands) {
                EXPECT_EQ(repeats.Command(id), answer) << id << " at opening " << opening;
            }
            for (const auto& [id, answer] : earlier.Games) {
                EXPECT_EQ(repeats.Game(id), answer) << id << " at opening " << opening;
            }
        }
        Testing::TestClient client(server.Port());
        EXPECT_EQ(client.LogIn(earlier.Token), earlier.Token);
        const auto player = client.OnServer().Snapshot;
        EXPECT_EQ(player->Profile.Name, opening == 0 ? "Named" : "Later0");
        EXPECT_EQ(player->Inventory, earlier.Player.Inventory);
        EXPECT_EQ(player->Wallet, earlier.Player.Wallet);
        EXPECT_EQ(player->PushTokenStorage, earlier.Player.PushTokenStorage);
        // The player goes on from where the file left it.
        client.Execute<ChangeNameCommand>("Later" + std::to_string(opening));
        EXPECT_EQ(client.OnServer().Snapshot->Profile.Name, "Later" + std::to_string(opening));
        EXPECT_EQ(client.Replica().Version, client.OnServer().Version);
        Testing::TestClient newcomer(server.Port());
        EXPECT_EQ(newcomer.LogIn(earlier.Newcomer), earlier.Newcomer);
    }
}

TEST(EarlierFileTest, AGameClosedBeforeItsResultCameKeepsItsAnswerBesideACommandThatTookTheGamesIdWithAPrefix) {
    const EarlierFile earlier("results_in_runs");
    const Testing::TempFolder folder;
    const LocalServerSettings settings{.DataFolder = folder / "data",
                                       .CatalogFolder = earlier.Settings().CatalogFolder};
    std::string token;
    std::string game;
    std::string gameAnswer;
    std::string commandAnswer;
    {
        const LocalServer server(settings);
        Testing::TestClient client(server.Port());
        token = client.LogIn();
        game = client.FindGame(GameMode::Skirmish).GameId;
        // The games found after it close it. Its result then rewards nothing, and once the open game's result has
        // come, it changes nothing either.
        std::string open;
        for (int i = 0; i < PlayerStore::MaxOpenGames; ++i) {
            open = client.FindGame(GameMode::Skirmish).GameId;
        }
        Repeats repeats(server.Port(), token);
        (void)repeats.Game(open);
        gameAnswer = repeats.Game(game);
        client.Execute(std::make_shared<ChangeNameCommand>("Named"), TransactionId("game:" + game));
        commandAnswer = repeats.Command("game:" + game);
        ASSERT_EQ(repeats.Game(game), gameAnswer);
    }
    {
        // As a server that kept every transaction under the id it was saved with, the game's under its bare id, left
        // them: rows in the order they were saved, without a key.
        Database database(settings.DataFolder / "players.sqlite", "SELECT 1");
        bool isEventless = false;
        database.Run("SELECT events FROM transactions WHERE kind = 1 AND id = ?", {std::string_view(game)},
                     [&](const Row& row) { isEventless = Serializer::EventsFromBytes(row.Blob(0), {}).empty(); });
        ASSERT_TRUE(isEventless);
        database.Transact([&] { Testing::KeepTransactionsAsSecondLayout(database); });
    }
    for (int opening = 0; opening < 2; ++opening) {
        const LocalServer server(settings);
        {
            Repeats repeats(server.Port(), token);
            EXPECT_EQ(repeats.Game(game), gameAnswer) << opening;
            EXPECT_EQ(repeats.Command("game:" + game), commandAnswer) << opening;
        }
        Testing::TestClient client(server.Port());
        EXPECT_EQ(client.LogIn(token), token);
        EXPECT_EQ(client.OnServer().Snapshot->Profile.Name, "Named");
    }
}

}  // namespace
}  // namespace Korvath::Server
