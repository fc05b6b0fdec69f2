#pragma once

#include <string>
#include <utility>
#include <vector>

#include "battle/damage/components.h"
#include "engine/physics_queries.h"

namespace Korvath::Battle {

/// What the abilities of one battle act on.
struct AbilityEnvironment {
    Ecs::World& World;
    const Engine::IPhysicsQueries& Physics;
    /// By id, which scripts write exactly.
    std::vector<std::pair<std::string, DamageTypeFlags>> DamageTypes;
};

}  // namespace Korvath::Battle
