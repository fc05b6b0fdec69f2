#pragma once

#include <optional>
#include <string>

namespace Korvath::App {

/// What the program decides for this run, before the first scene.
struct LaunchSettings {
    struct Address {
        std::string Host;
        int Port = 0;
    };

    /// Takes the place of the authored server link's address.
    std::optional<Address> Server;
    bool IsDebugBuild = false;
};

/// Those of the running engine.
[[nodiscard]] LaunchSettings& Launch();

}  // namespace Korvath::App
