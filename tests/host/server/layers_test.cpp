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
#include "host/server/support/stored_counts.h"
#include "host/server/support/test_client.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

using namespace Backend;
using namespace std::chrono_literals;
using GameModel::SkirmishGameStatistics;
using Testing::CountIn;
using Testing::NewPlayersKept;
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

}  // namespace
}  // namespace Korvath::Server
