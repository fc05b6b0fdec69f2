#include "app/startup/support/test_game.h"

#include <csignal>

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include "app/hangar/hangar_services.h"
#include "app/kernel/fixture.h"
#include "app/kernel/launch_settings.h"
#include "app/startup/game.h"
#include "engine/application.h"
#include "host/server/local_server.h"
#include "host/server/support/server_process.h"

namespace Korvath::Testing {

using namespace App;

namespace {

/// Longer than any screen or popup takes to slide in.
constexpr double OpeningSeconds = 0.6;

}  // namespace

TestGame::TestGame(const std::filesystem::path& assetRoot)
    : TestEngine(assetRoot), _catalogFolder(assetRoot / "catalog") {}

TestGame::~TestGame() {
    Stop();
}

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

void TestGame::StartServer() {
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
}

void TestGame::WaitForLobby(std::source_location where) {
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
    StepFor(OpeningSeconds);
}

void TestGame::WaitForPopup(PopupDefinition popup, std::source_location where) {
    StepUntil([&] { return CurrentPopup() == popup; },
              [&] { return fmt::format("the popup {}, but saw {}", NameOf(popup), Whereabouts()); }, where);
    StepFor(OpeningSeconds);
}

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
