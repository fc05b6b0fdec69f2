#pragma once

namespace Korvath::App {

/// Lets data name the game's own adapters; see docs/lobby.md.
void RegisterAdapterTypes();

}  // namespace Korvath::App
