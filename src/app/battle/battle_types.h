#pragma once

namespace Korvath::App {

/// Lets data name what the battle scene and its environments are made of; see docs/battle_scene.md.
void RegisterBattleTypes();

}  // namespace Korvath::App
