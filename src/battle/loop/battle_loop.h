#pragma once

#include <map>
#include <string>

#include "battle/abilities/abilities_factory.h"
#include "ecs/loop.h"
#include "engine/physics_queries.h"

namespace Korvath::Battle {

/// The battle's tuning, from the catalog.
struct BattleLoopSetting {
    /// The damage multiplier of a technology against the one that it beats.
    float TechnologyAdvantageMultiplier = 1;
    /// By damage-type id.
    std::map<std::string, DamageTypeFlags, std::less<>> DamageTypes;
};

/// The whole fight: each `Execute` runs every rule once, in a fixed order. Step it only while a wave is fought.
class BattleLoop final : public Ecs::Loop {
public:
    /// Call it once for a world, which then owns the loop. `physics` must last as long as the loop is stepped.
    static BattleLoop& Create(Ecs::World& world, const BattleLoopSetting& setting,
                              const Engine::IPhysicsQueries& physics);

    /// It needs a script provider before the first ability is spawned.
    [[nodiscard]] Battle::AbilitiesFactory& AbilitiesFactory() const { return *_abilitiesFactory; }
    void SetAbilitiesFactory(std::shared_ptr<Battle::AbilitiesFactory> factory) {
        _abilitiesFactory = std::move(factory);
    }

private:
    template <typename... Systems>
    void AddSystems() {
        (AddSystem<Systems>(), ...);
    }

    std::shared_ptr<Battle::AbilitiesFactory> _abilitiesFactory;
};

}  // namespace Korvath::Battle
