#include <csignal>
#include <thread>

#include <gmock/gmock.h>

#include "backend/serialization/messages.h"
#include "backend/serialization/serializer.h"
#include "game_model/battle/battle_items.h"
#include "game_model/commands/commands.h"
#include "gateway/protocol/frames.h"
#include "host/server/storage/player_store.h"
#include "host/server/support/raw_client.h"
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

TEST(ServerProgram, KilledWhilePlayersCommandsShareCommitsItLosesNoneThatItAnsweredAndDoublesNone) {
    constexpr int Players = 6;
    constexpr int Kills = 4;
    const Testing::TempFolder folder;
    struct Player {
        std::string Token;
        /// The version of its last answer, and the commands answered.
        int Version = 0;
        int Answered = 0;
    };
    std::vector<Player> players(Players);
    for (int kill = 0; kill <= Kills; ++kill) {
        ServerProcess server(folder.Path());
        std::atomic<int> answered = 0;
        std::vector<std::jthread> threads;
        for (auto& player : players) {
            threads.emplace_back([&] {
                TestClient client(server.Port());
                const int before = player.Version;
                player.Token = client.LogIn(player.Token);
                const int version = client.Replica().Version.Value();
                const auto item = BattleUtils::GetBattleProgressItem(client.Profile(), client.Inventory());
                const int progress = item ? item->Progress() : 0;
                // The command that the kill left unanswered may have been kept, once, and the login is a change too:
                // each change kept is one version, so one kept twice shows here even where its effect is the same.
                const int kept = progress - player.Answered;
                EXPECT_THAT(kept, testing::AnyOf(0, 1)) << kill;
                EXPECT_EQ(version - before, 1 + kept) << kill;
                player.Answered = progress;
                player.Version = version;
                try {
                    for (;;) {
                        const auto done = client.Execute<UpdateBattleProgressCommand>("game", 1, player.Answered + 1);
                        EXPECT_EQ(done.VersionAfterExecution.Value(), player.Version + 1) << kill;
                        player.Version = done.VersionAfterExecution.Value();
                        ++player.Answered;
                        ++answered;
                    }
                } catch (const Exception&) {
                    // Killed.
                }
            });
        }
        EXPECT_TRUE(Testing::Eventually([&] { return answered > 20 * Players; })) << answered << " answered";
        server.Stop(kill < Kills ? SIGKILL : SIGTERM);
    }
}

TEST(ServerProgram, RequestsThatItCannotReadFillNoOutputThatNobodyReads) {
    const Testing::TempFolder folder;
    // Its output is read to the first line only, as by a parent that has no more use for it.
    ServerProcess server(folder.Path());
    Gateway::Dto::ClientToServer message;
    message.mutable_request_uncompressed()->set_request_id("unreadable");
    message.mutable_request_uncompressed()
        ->mutable_request()
        ->mutable_auth()
        ->mutable_factors()
        ->mutable_install_token()
        ->set_value("\xff\xfe not text");
    Bytes login;
    Gateway::AppendFrame(login, Backend::Serializer::Write(message));
    // Each is read, and answered as a login with a token of no known form; the parser complains of each, a line that
    // a pipe could hold only a few hundred of.
    constexpr int Requests = 2000;
    std::atomic<int> answered = 0;
    std::jthread asking([&] {
        Testing::RawClient stranger(server.Port());
        for (int i = 0; i < Requests; ++i) {
            stranger.Send(login);
            const auto answer = stranger.ReadAnswer();
            if (!answer) {
                return;
            }
            EXPECT_TRUE(answer->has_response());
            ++answered;
        }
    });
    EXPECT_TRUE(Testing::Eventually([&] { return answered == Requests; })) << answered << " answered";
    TestClient client(server.Port());
    client.LogIn();
    server.Stop(SIGKILL);
}

}  // namespace
}  // namespace Korvath::Server
