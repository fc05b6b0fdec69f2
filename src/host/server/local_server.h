#pragma once

#include <filesystem>
#include <memory>

#include "host/server/network/frame_server.h"

namespace Korvath::Server {

struct LocalServerSettings {
    /// Made if it is missing, and never empty. It serves one server at a time.
    std::filesystem::path DataFolder;
    /// Empty for the catalog that comes with the game.
    std::filesystem::path CatalogFolder;
    /// 0 picks a free one.
    int Port = 0;
    /// Accepts the cheats and the free loot box, with which any client can give itself anything.
    bool IsDeveloper = false;
    ConnectionLimits Limits;
    /// New players kept past those in play before the oldest are forgotten, until they log in again.
    int MaxNewPlayers = 1000;
    /// Players held in memory before those served longest ago let go of what they hold, to be read again from the store
    /// at their next request.
    std::size_t MaxPlayersInMemory = 64;
};

/// The game server on 127.0.0.1. It serves on threads of its own for as long as it lives, and whatever it has answered
/// is on disk.
class LocalServer {
public:
    /// A broken catalog, a taken port or a data folder in use throws an error whose message is fit to show.
    explicit LocalServer(const LocalServerSettings& settings);
    ~LocalServer();

    [[nodiscard]] int Port() const;

private:
    struct Layers;

    std::unique_ptr<Layers> _layers;
};

}  // namespace Korvath::Server
