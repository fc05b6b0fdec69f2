#pragma once

#include "battle/abilities/ability_spawning.h"
#include "battle/abilities/components.h"
#include "battle/loop/support/test_battle.h"

namespace Korvath::Battle {

/// A test battle whose robots have abilities. Its one damage type is "Pure", which ignores armour and shields.
class AbilityBattle : public TestBattle {
public:
    static constexpr int RobotLevel = 5;

    explicit AbilityBattle(std::uint64_t seed = 1);

    [[nodiscard]] static AbilityDefinition Ability(const std::string& script, std::vector<Option> options = {});
    /// The perk comes first.
    std::vector<Entity> Equip(Entity robot, const std::vector<AbilityDefinition>& abilities,
                              float initialGlobalCooldown = 0);
    /// Evaluates one expression for the robot, between two steps. Its failure is thrown.
    void Evaluate(Entity robot, const std::string& expression);
    /// Asks it as a condition.
    [[nodiscard]] bool Holds(Entity robot, const std::string& expression);

    /// Two squads face to face, in rows of ten, with automatic perks. Each robot has a perk and three modules.
    std::vector<Entity> SpawnSquads(int robotsPerSide, float durability);
    /// Removes all that the presentation would have shown.
    void Present();

private:
    [[nodiscard]] std::shared_ptr<IAbility> Instantiate(const std::string& state, const std::string& expression);
};

}  // namespace Korvath::Battle
