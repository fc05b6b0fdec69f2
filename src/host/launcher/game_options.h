#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>

#include "app/kernel/launch_settings.h"
#include "host/desktop/window.h"

namespace Korvath::Launcher {

/// What the player asks of the `korvath` program.
struct GameOptions {
    /// Without one, the game runs its own.
    std::optional<App::LaunchSettings::Address> Server;
    std::filesystem::path DataFolder;
    Desktop::WindowSettings Window;

    /// Each server has its own, because a token that a server does not know never gets in.
    [[nodiscard]] std::filesystem::path PreferencesFile() const;
};

/// Nothing when the help or the version was asked for, and has been written to `output`. A bad option throws
/// `ArgumentException` with one line for the player.
[[nodiscard]] std::optional<GameOptions> ParseGameOptions(int count, const char* const* arguments,
                                                          std::ostream& output);

}  // namespace Korvath::Launcher
