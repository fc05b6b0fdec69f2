#include <csignal>
#include <thread>

#include <gmock/gmock.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "game_model/battle/battle_items.h"
#include "game_model/commands/commands.h"
#include "host/server/storage/player_store.h"
#include "host/server/support/test_client.h"
#include "platform/numbers.h"
#include "support/temp_folder.h"
#include "support/waiting.h"

namespace Korvath::Server {
namespace {

using namespace GameModel;
using Testing::TestClient;

/// The program that lies beside this one, on a free port.
class ServerProcess {
public:
    explicit ServerProcess(const std::filesystem::path& dataFolder) {
        const auto program = std::filesystem::canonical("/proc/self/exe").replace_filename("korvath-server");
        const char* arguments[] = {program.c_str(), "--port", "0", "--data-dir", dataFolder.c_str(), nullptr};
        int ends[2];
        Backend::Ensure::That(pipe(ends) == 0, "No pipe.");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
        const int error = posix_spawn(&_id, arguments[0], &actions, nullptr, const_cast<char**>(arguments), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        _output = ends[0];
        Backend::Ensure::That(error == 0, "Can't start " + program.string());
        for (char letter = 0; read(_output, &letter, 1) == 1 && letter != '\n';) {
            FirstLine += letter;
        }
    }

    ~ServerProcess() {
        if (_id != 0) {
            Stop(SIGKILL);
        }
        close(_output);
    }

    [[nodiscard]] int Port() const { return Numbers::ParseInt(FirstLine.substr(FirstLine.rfind(':') + 1)); }

    /// The exit code, or -1 when the signal killed it. Signal 0 only waits.
    int Stop(int signal) {
        int status = 0;
        kill(_id, signal);
        waitpid(std::exchange(_id, 0), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string FirstLine;

private:
    pid_t _id = 0;
    int _output = -1;
};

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
            EXPECT_TRUE(Testing::Eventually([&] { return answered > PlayerStore::SnapshotInterval + 5; }));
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
