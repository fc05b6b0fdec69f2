#pragma once

#include "backend/engine/engine.h"

namespace Korvath::Server {

class PlayerStore;

/// Adds the handlers that the game leaves to its host: those of a new player and of a finished game.
void AddHostHandlers(Backend::Engine& engine, PlayerStore& store);

}  // namespace Korvath::Server
