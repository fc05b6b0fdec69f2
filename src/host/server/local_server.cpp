/*
 * Joins a game layer to a network layer whose sessions work on that game, and ties both to the
 * LocalServer's lifetime.
 */
#include "host/server/local_server.h"

#include "host/server/catalog/catalog_files.h"
#include "host/server/game/game_service.h"
#include "host/server/network/client_session.h"
#include "host/server/network/frame_server.h"

namespace Korvath::Server {

namespace {

// Runs before Layers is built, so an unnamed data folder is refused before the catalog loads.
const LocalServerSettings& Checked(const LocalServerSettings& settings) {
    if (settings.DataFolder.empty()) {
        throw ArgumentException("The data folder must be named.");
    }
    return settings;
}

}  // namespace

struct LocalServer::Layers {
    explicit Layers(const LocalServerSettings& settings)
        : Game(CatalogFiles::Load(settings.CatalogFolder.empty() ? CatalogFiles::StarterFolder()
                                                                 : settings.CatalogFolder),
               settings.DataFolder, settings.IsDeveloper, settings.MaxNewPlayers, settings.MaxPlayersInMemory),
          Network(settings.Port, [this] { return OpenClientSession(Game); }, settings.Limits) {}

    // Must stay declared before the network: members are destroyed in reverse, so the game
    // outlives the sessions that refer to it.
    GameService Game;
    FrameServer Network;
};

LocalServer::LocalServer(const LocalServerSettings& settings) : _layers(std::make_unique<Layers>(Checked(settings))) {}

// Defined here because the unique_ptr can delete Layers only where that type is complete.
LocalServer::~LocalServer() = default;

int LocalServer::Port() const {
    return _layers->Network.Port();
}

}  // namespace Korvath::Server
