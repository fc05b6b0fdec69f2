/*
 * Starts the game with the given options and runs it until it ends. Play claims the data folder,
 * starts a local server if none was named, then brings up the runtime and the window and points
 * the game at the server. As locals are destroyed in reverse, the folder's lock is released last,
 * after the server has gone.
 */
#include "host/launcher/play.h"

#include <atomic>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <fmt/core.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/startup/game.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "host/android/desktop_android.h"
#include "host/desktop/desktop_host.h"
#include "host/server/local_server.h"

namespace Korvath::Launcher {
namespace {

// Set by the signal handler, which may do little more than that, and read in the Input phase.
std::atomic<bool> stopRequested;

/// Enough for the saves of a session. Without it, a full disk would only show later, as a server that never answers.
constexpr off_t RoomNeeded = 1 << 20;

void CheckRoom(const std::filesystem::path& folder) {
    const auto probe = folder / "room";
    const int file = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR);
    // posix_fallocate returns its error instead of setting errno. It reserves real space, so a
    // full disk shows at once.
    const int error = file < 0 ? errno : posix_fallocate(file, 0, RoomNeeded);
    if (file >= 0) {
        close(file);
        unlink(probe.c_str());
    }
    // These two codes say that the file system cannot reserve space, not that it is full, so they
    // pass.
    if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
        throw IOException(
            fmt::format("Cannot write to the data folder '{}': {}", folder.string(), std::strerror(error)));
    }
}

/// Keeps a second copy of the game out of the folder until it is disposed, or the process dies.
Subscription LockDataFolder(const std::filesystem::path& folder) {
    std::error_code error;
    create_directories(folder, error);
    const int file = error ? -1 : open((folder / "lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (file < 0) {
        throw IOException(fmt::format("Cannot write to the data folder '{}': {}", folder.string(),
                                      error ? error.message() : std::strerror(errno)));
    }
    // Made before the lock is tried, so that the throws below close the file as well.
    Subscription lock([file] { close(file); });
    if (flock(file, LOCK_EX | LOCK_NB) != 0) {
        throw IOException(fmt::format("The data folder '{}' is in use by another copy of the game.", folder.string()));
    }
    // Under the lock, so that no second copy touches the same probe file.
    CheckRoom(folder);
    return lock;
}

}  // namespace

void Play(const GameOptions& options) {
    for (const int signal : {SIGINT, SIGTERM}) {
        std::signal(signal, [](int) { stopRequested = true; });
    }
    Engine::Log::SetConsoleLevel(Engine::LogType::Warning);
    const auto lock = LockDataFolder(options.DataFolder);

    std::optional<Server::LocalServer> ownServer;
    if (!options.Server) {
        ownServer.emplace(Server::LocalServerSettings{.DataFolder = options.DataFolder / "server"});
    }

    Engine::Runtime runtime({.DataFolder = options.DataFolder, .PreferencesFile = options.PreferencesFile()});
    Desktop::DesktopHost host(options.Window);
    const auto quitOnSignal = runtime.On(Engine::Phase::Input, [] { Engine::App().IsQuitRequested |= stopRequested; });
    Android::InstallDesktopClasses();
    App::Launch().Server = ownServer ? App::LaunchSettings::Address{"127.0.0.1", ownServer->Port()} : options.Server;
    App::StartGame();
    host.Run();
}

}  // namespace Korvath::Launcher
