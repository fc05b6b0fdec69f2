#pragma once

#include "battle/battle_system.h"

namespace Korvath::Battle {

/// Ages the effects of living robots and takes off those whose time is up.
///
/// It is the one system that locks the world, in every step: each release also sweeps one table for the rows of
/// destroyed entities.
class EffectsDurationSystem final : public BattleSystem {
    void Initialize() override;
    void Execute() override;

    Ecs::Group* _group = nullptr;
};

}  // namespace Korvath::Battle
