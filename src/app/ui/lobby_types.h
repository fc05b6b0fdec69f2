#pragma once

namespace Korvath::App {

/// Lets data name the lobby's screens and popups.
void RegisterLobbyTypes();

}  // namespace Korvath::App
