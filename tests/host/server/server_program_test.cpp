#include <csignal>
#include <thread>

#include <gmock/gmock.h>

#include "game_model/battle/battle_items.h"
#include "game_model/commands/commands.h"
#include "host/server/storage/player_store.h"
#include "host/server/support/server_process.h"
#include "host/server/support/test_client.h"
#include "support/temp_folder.h"
#include "support/waiting.h"

namespace Korvath::Server {
namespace {

using namespace GameModel;
using Testing::ServerProcess;
using Testing::TestClient;

TEST(ServerProgram, AnnouncesItselfKeepsItsFolderAndStopsCleanlyWithAClientConnected) {
    const Testing::TempFolder folder;
    for (const int signal : {SIGINT, SIGTERM}) {
        ServerProcess server(folder.Path());
        ASSERT_THAT(server.FirstLine, testing::StartsWith("listening on 127.0.0.1:"));
        ServerProcess second(folder.Path());
        ASSERT_THAT(second.FirstLine, testing::HasSubstr("in use"));
        EXPECT_EQ(second.Stop(0), 1);

        TestClient client(server.Port());
        client.LogIn();
        EXPECT_EQ(server.Stop(signal), 0);
    }
}

TEST(ServerProgram, KilledDuringCommandsItLosesNoneThatItAnswered) {
    const Testing::TempFolder folder;
    std::string token;
    std::atomic<int> answered = 0;
    {
        ServerProcess server(folder.Path());
        TestClient client(server.Port());
        token = client.LogIn();
        const std::jthread killer([&] {
            EXPECT_TRUE(Testing::Eventually([&] { return answered > PlayerStore::SnapshotInterval + 5; }))
                << answered << " commands answered";
            server.Stop(SIGKILL);
        });
        const auto sendForEver = [&] {
            for (;; ++answered) {
                client.Execute<UpdateBattleProgressCommand>("game", 1, answered + 1);
            }
        };
        EXPECT_THROW(sendForEver(), Exception);
    }

    const ServerProcess server(folder.Path());
    TestClient client(server.Port());
    client.LogIn(token);
    EXPECT_THAT(BattleUtils::GetBattleProgressItem(client.Profile(), client.Inventory())->Progress(),
                testing::AnyOf(answered.load(), answered + 1));
}

}  // namespace
}  // namespace Korvath::Server
