#pragma once

namespace Korvath::App {

/// Lets data name the views of robots and zones, and their effects; see docs/views.md.
void RegisterBattleViewTypes();

}  // namespace Korvath::App
