#pragma once

#include "battle/battle_system.h"

namespace Korvath::Battle {

/// Forgets the events of the step before.
class ResetFrameSystem final : public BattleSystem {
    void Execute() override;
};

/// Brings newly spawned robots to life.
KORVATH_GROUP_SYSTEM(ResetParametersSystem);

/// Gives robots the durability they had left after the last wave. One that had none stays dead.
KORVATH_GROUP_SYSTEM(BattleStateApplySystem);

/// Gives every living robot zeroed modifications.
class ResetModificationsSystem final : public BattleSystem {
    void Initialize() override;
    void Execute() override;

    Ecs::Group* _toWrite = nullptr;
    Ecs::Group* _toZero = nullptr;
    /// The robots to write that already have every row.
    Ecs::Group* _written = nullptr;
};

/// Works out `RobotHealthStats`.
KORVATH_GROUP_SYSTEM(StatsCollectingSystem);

}  // namespace Korvath::Battle
