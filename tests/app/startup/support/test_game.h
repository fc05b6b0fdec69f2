#pragma once

#include <gmock/gmock.h>

#include "app/kernel/kernel.h"
#include "app/meta/meta_service.h"
#include "app/ui/base/popups.h"
#include "app/ui/base/screens.h"
#include "engine/ui/support/ui_driver.h"
#include "host/android/desktop_android.h"
#include "host/android/support/java_calls.h"

namespace Korvath::Server {
class LocalServer;
}

namespace Korvath::Testing {

class ServerProcess;

/// The whole game with its real assets, without a window, talking over TCP to a local server that allows cheats.
class TestGame : public TestEngine {
public:
    /// Nothing runs yet.
    explicit TestGame(const std::filesystem::path& assetRoot = Engine::DefaultAssetRoot());
    ~TestGame();

    /// Starts the server and the game, whichever is not running, and waits for the lobby.
    void Play();
    /// Starts the game and returns at once. The server must have run before, so that its port is known.
    void StartClient();
    /// Ends the game as closing its window does, and leaves an empty engine.
    void QuitClient();
    /// On the same port and data every time.
    void StartServer();
    /// Holds its port until it starts again, so that a game that calls there meets no other test's server.
    void StopServer();
    /// The server program halts, or goes on: requests wait for their answers. Only while `IsServerAProgram`.
    void FreezeServer(bool isFrozen);

    /// Until the lobby has settled what the last battle left behind, and shows a screen.
    void WaitForLobby(std::source_location where = std::source_location::current());
    /// Until it is current and has finished opening.
    void WaitForScreen(App::ScreenDefinition screen, std::source_location where = std::source_location::current());
    void WaitForPopup(App::PopupDefinition popup, std::source_location where = std::source_location::current());

    [[nodiscard]] App::IKernel& Kernel() const;
    template <typename Service>
    [[nodiscard]] Service& Locate() const {
        return Kernel().Locate<Service>();
    }
    [[nodiscard]] const App::ReactivePlayer& Profile() const;
    /// `Undefined` and `None` while there is none.
    [[nodiscard]] App::ScreenDefinition CurrentScreen() const;
    [[nodiscard]] App::PopupDefinition CurrentPopup() const;
    /// "the screen Home under the popup None", for the message of a wait that gave up.
    [[nodiscard]] std::string Whereabouts() const;

    /// Runs a command on the server, as the game's services do.
    template <typename Command>
    void Execute(Command command) {
        ExecuteShared(std::make_shared<Command>(std::move(command)));
    }

    /// The steps of that funnel that this run has sent to the analytics, once those in flight have arrived.
    [[nodiscard]] std::vector<std::string> FunnelSteps(const std::string& funnel);

    /// Read when the server starts: whether it is the server program, beside this one, stopped by its stop signal.
    bool IsServerAProgram = false;
    // Read when the game starts.
    std::string Language = "en";
    Android::DesktopSettings Device;

    UiDriver Player{*this};
    /// Of the latest run.
    std::optional<JavaCalls> Java;

private:
    void ExecuteShared(App::CommandPtr command);
    void ReleasePort();

    std::filesystem::path _catalogFolder;
    std::unique_ptr<Server::LocalServer> _server;
    std::unique_ptr<ServerProcess> _program;
    int _port = 0;
    /// The socket that holds the port while the server is stopped, or -1.
    int _portHold = -1;
    bool _isClientRunning = false;
};

class GameTest : public testing::Test, public TestGame {};

}  // namespace Korvath::Testing
