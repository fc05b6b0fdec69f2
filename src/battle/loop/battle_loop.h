#pragma once

#include <map>
#include <string>

#include "battle/abilities/abilities_factory.h"
#include "battle/definitions/battle_definition.h"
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

/// How many entities a battle's world holds at once at most, so that it can be given the room at set-up.
struct BattleCapacity {
    /// Projectiles in flight, zones, and the entities that hold a robot's effects or its damage until it is dealt live
    /// for seconds, and the rules set no bound on how many a robot makes in that time: abilities may fire and lay
    /// zones as often as their cooldowns allow. This many per robot is a margin that the busiest battles stay within.
    static constexpr int ShortLivedPerRobot = 8;

    int Robots = 0;
    /// Perks and modules, one entity each.
    int Abilities = 0;

    /// The player's robots and the largest wave fight at once; an ended wave's robots are cleaned up.
    [[nodiscard]] static BattleCapacity Of(const BattleDefinition& definition);

    [[nodiscard]] int Entities() const { return Robots * (1 + ShortLivedPerRobot) + Abilities; }
};

/// The whole fight: each `Execute` runs every rule once, in a fixed order. Step it only while a wave is fought.
class BattleLoop final : public Ecs::Loop {
public:
    /// Call it once for a world, which then owns the loop. `physics` must last as long as the loop is stepped.
    static BattleLoop& Create(Ecs::World& world, const BattleLoopSetting& setting,
                              const Engine::IPhysicsQueries& physics);

    /// Gives the world, its tables and its views room for the battle, so that its steps allocate nothing for entities.
    /// The tables of every effect and of the special shots that carry one are made now, so that the first of a kind to
    /// land mid-fight does not make one.
    void Reserve(BattleCapacity capacity) const;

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
