#pragma once

#include "battle/battle_system.h"

namespace Korvath::App {

/// A system of the frame. Like the battle's own it does not lock the world, and it has `CreateAliveRobotsGroup`.
using PresentationSystem = Battle::BattleSystem;

/// Forgets the battle's events, so that each is shown in one frame only. It runs last.
class PresentationCleanUpSystem final : public PresentationSystem {
    void Execute() override;
};

}  // namespace Korvath::App
