/*
 * Runs the whole game against a local server, either inside this process or as a program beside
 * it. The server starts first and reports its port, which the client then gets in its launch
 * settings. The port number is kept across server restarts, and a bound socket holds it while the
 * server is down. The waits step the engine until the kernel's services show the wanted state,
 * then a little longer for the opening animation.
 */
#include "app/startup/support/test_game.h"

#include <csignal>

#include <fmt/core.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include "app/hangar/hangar_services.h"
#include "app/kernel/fixture.h"
#include "app/kernel/launch_settings.h"
#include "app/startup/game.h"
#include "backend/common/ensure.h"
#include "engine/application.h"
#include "host/server/local_server.h"
#include "host/server/support/server_process.h"

namespace Korvath::Testing {

using namespace App;

namespace {

/// Longer than any screen or popup takes to slide in.
constexpr double OpeningSeconds = 0.6;

/// A socket bound to the port and not listening: a game that calls there is refused, as by a server that is down, and
/// the system gives the port to no server that asks for a free one, nor to a connection as its own end.
int HoldPort(int port) {
    // SOCK_CLOEXEC closes the socket in any program this process executes, so a child can't keep
    // the port held after it is released here.
    const int hold = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Backend::Ensure::That(hold >= 0, "No socket to hold the server's port.");
    // The connections of the server that stopped may still wait out their ends on this port.
    const int yes = 1;
    setsockopt(hold, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool isBound = bind(hold, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    if (!isBound) {
        // Closed before the check that reports the failure, so that a failed bind leaves no
        // descriptor behind.
        close(hold);
    }
    Backend::Ensure::That(isBound, fmt::format("Can't hold the server's port {}.", port));
    return hold;
}

}  // namespace

TestGame::TestGame(const std::filesystem::path& assetRoot)
    : TestEngine(assetRoot), _catalogFolder(assetRoot / "catalog") {}

// The server members are destroyed only after this body, so the game stops while its server is
// still there. The held port needs its own release, because _portHold is a plain number that
// closes nothing by itself.
TestGame::~TestGame() {
    Stop();
    ReleasePort();
}

// Either half may already be running: after QuitClient only the game starts, after StopServer only
// the server. The server goes first because StartClient needs the port it reports.
void TestGame::Play() {
    if (!_server && !_program) {
        StartServer();
    }
    if (!_isClientRunning) {
        StartClient();
    }
    WaitForLobby();
}

void TestGame::StartClient() {
    // Replaces the record of the previous run, so calls counted later belong to this run alone.
    // This and the settings below must be in place before StartGame.
    Java.emplace();
    Android::InstallDesktopClasses(Device);
    Engine::App().SystemLanguage = Language;
    Launch().Server = {"127.0.0.1", _port};
    StartGame();
    _isClientRunning = true;
}

void TestGame::QuitClient() {
    Restart();
    _isClientRunning = false;
}

// The held port is released first, or the server couldn't bind to it. The first start passes port
// 0 and stores the port the server reports; later starts pass that stored number, so a client that
// knows it can call again.
void TestGame::StartServer() {
    ReleasePort();
    if (IsServerAProgram) {
        create_directories(DataFolder / "server");
        _program = std::make_unique<ServerProcess>(
            DataFolder / "server", _port, std::vector<std::string>{"--catalog", _catalogFolder, "--developer"});
        _port = _program->Port();
        return;
    }
    _server = std::make_unique<Server::LocalServer>(Server::LocalServerSettings{
        .DataFolder = DataFolder / "server", .CatalogFolder = _catalogFolder, .Port = _port, .IsDeveloper = true});
    _port = _server->Port();
}

void TestGame::StopServer() {
    if (_program) {
        _program->Stop(SIGTERM);
    }
    _program.reset();
    _server.reset();
    // Holding comes after both servers are gone, as the port is theirs until then. Nothing is held
    // if no server has ever run, and a second StopServer keeps the existing hold, since another
    // bind to the same port would fail.
    if (_port != 0 && _portHold < 0) {
        _portHold = HoldPort(_port);
    }
}

void TestGame::FreezeServer(bool isFrozen) {
    Backend::Ensure::That(_program != nullptr, "Only the server program can be halted.");
    _program->Freeze(isFrozen);
}

void TestGame::ReleasePort() {
    if (_portHold >= 0) {
        // The field is back at -1 once the socket is closed, so a repeated call can't close a
        // descriptor that has since been given to something else.
        close(std::exchange(_portHold, -1));
    }
}

void TestGame::WaitForLobby(std::source_location where) {
    // TryLocate is used because the services may not be there yet while the game starts; a missing
    // one means waiting on, not failing.
    StepUntil([&] { return Kernel().TryLocate<LevelUpService>() && CurrentScreen() != ScreenDefinition::Undefined; },
              [&] {
                  return fmt::format("the lobby, but its level-up service was {}, on {}",
                                     Kernel().TryLocate<LevelUpService>() ? "there" : "missing", Whereabouts());
              },
              where);
    StepFor(OpeningSeconds);
}

void TestGame::WaitForScreen(ScreenDefinition screen, std::source_location where) {
    StepUntil([&] { return CurrentScreen() == screen; },
              [&] { return fmt::format("the screen {}, but saw {}", NameOf(screen), Whereabouts()); }, where);
    // A screen counts as current before it has finished sliding in, so input sent at once could
    // meet it in motion.
    StepFor(OpeningSeconds);
}

void TestGame::WaitForPopup(PopupDefinition popup, std::source_location where) {
    StepUntil([&] { return CurrentPopup() == popup; },
              [&] { return fmt::format("the popup {}, but saw {}", NameOf(popup), Whereabouts()); }, where);
    StepFor(OpeningSeconds);
}

// Looked up on each call instead of being kept, so after a restart it yields the kernel of the
// current run. Don't hold the reference across QuitClient.
IKernel& TestGame::Kernel() const {
    return Engine::Assets().Load<Fixture>(FixtureAddress)->Kernel();
}

const ReactivePlayer& TestGame::Profile() const {
    return *Kernel().RequireProperty<ReactivePlayer>();
}

ScreenDefinition TestGame::CurrentScreen() const {
    const auto* screens = Kernel().TryLocate<ScreenService>();
    return screens ? screens->Current() : ScreenDefinition::Undefined;
}

PopupDefinition TestGame::CurrentPopup() const {
    const auto* popups = Kernel().TryLocate<PopupService>();
    return popups ? popups->Current() : PopupDefinition::None;
}

std::string TestGame::Whereabouts() const {
    return fmt::format("the screen {} under the popup {}", NameOf(CurrentScreen()), NameOf(CurrentPopup()));
}

void TestGame::ExecuteShared(CommandPtr command) {
    Await(Locate<MetaService>().ExecuteCommand(std::move(command)));
}

// Needs a game that has been started, since Java is empty until then. Each trackEvent call carries
// the funnel's name and a JSON text: ("intro", {"step": "begin"}) adds "begin" when "intro" is
// asked for. Steps keep the order of the calls, repeats included.
std::vector<std::string> TestGame::FunnelSteps(const std::string& funnel) {
    AwaitQueuedAnalytics(*this);
    std::vector<std::string> steps;
    for (const auto& call : Java->Of("trackEvent")) {
        if (call.Arguments[0].As<std::string>() == funnel) {
            steps.push_back(nlohmann::json::parse(call.Arguments[1].As<std::string>()).at("step"));
        }
    }
    return steps;
}

}  // namespace Korvath::Testing
