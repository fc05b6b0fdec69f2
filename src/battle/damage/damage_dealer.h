#pragma once

#include <vector>

#include "battle/damage/components.h"
#include "ecs/access.h"

namespace Korvath::Battle {

/// Hands damage to arbitrary entities during one run of a system. Each victim is looked up once and tagged once.
class DamageDealer {
public:
    /// It may move the `DamageInfo` items of every entity.
    void Deal(Ecs::World& world, Entity victim, const DamageInfo& damage);
    /// Ends the run.
    void TagVictims(Ecs::World& world);

private:
    /// Ascending, and parallel to the buffers.
    std::vector<Entity> _victims;
    std::vector<Ecs::BufferAccess<DamageInfo>> _damageBuffers;
};

}  // namespace Korvath::Battle
