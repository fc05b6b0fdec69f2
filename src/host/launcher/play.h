#pragma once

#include "host/launcher/game_options.h"

namespace Korvath::Launcher {

/// Runs the game in a window until that is closed or the process is told to end. Throws, with one line for the player,
/// when it cannot start.
void Play(const GameOptions& options);

}  // namespace Korvath::Launcher
