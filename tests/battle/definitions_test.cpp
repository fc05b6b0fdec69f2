/*
 * Checks the lookups of a battle definition and the way a robot definition becomes components of
 * an entity. The lookups work on plain data, and only the last test needs a world.
 */
#include <gtest/gtest.h>

#include "battle/definitions/battle_definition.h"
#include "battle/definitions/robot_definition.h"
#include "battle/robots/components.h"
#include "battle/robots/parameters.h"
#include "ecs/world.h"

namespace Korvath::Battle {
namespace {

using Ids = std::vector<std::string>;

TEST(BattleDefinition, ThePerkComesFirstEvenIfThereIsNone) {
    const BattleDefinition::Robot robot{.moduleAbilities = {"a", "", "b"}};
    // The perk keeps its place in both lists, so modules start at index 1. The filled list drops
    // the gap between the modules, and the full list keeps it.
    EXPECT_EQ(robot.GetFilledAbilities(), (Ids{"", "a", "b"}));
    EXPECT_EQ(robot.GetAllAbilities(), (Ids{"", "a", "", "b"}));
}

TEST(BattleDefinition, RobotsAreFoundOnTheirOwnSideAndWave) {
    const BattleDefinition battle{
        .playerRobots = {{.id = "ant", .level = 1}, {.id = "bee", .level = 2}},
        .enemyWaves = {{}, {.enemyRobots = {{.id = "bee", .level = 7}}}},
    };
    // The wave is ignored for the player's side: 9 is far beyond the two waves. For enemies, an id
    // missing from an existing wave gives a default robot, while a missing wave throws.
    EXPECT_EQ(battle.GetRobot("bee", false, 9).level, 2);
    EXPECT_EQ(battle.GetRobot("bee", true, 1).level, 7);
    EXPECT_EQ(battle.GetRobot("bee", true, 0), BattleDefinition::Robot{});
    EXPECT_THROW((void)battle.GetRobot("bee", true, 2), IndexOutOfRangeException);
    EXPECT_EQ(battle.GetPlayerRobotIndex("bee"), 1);
    EXPECT_EQ(battle.GetPlayerRobotIndex("wasp"), 0);
}

TEST(RobotDefinition, AWaveScalesOnlyDurabilityAndDamage) {
    const RobotDefinition definition{
        .baseDurability = 1,
        .baseAttackDamage = 20,
        ._scaledDurability = [](int level) { return 250 * level; },
        ._scaledArmor = [](int level) { return 10 + level; },
    };
    Ecs::World world;
    const auto robot = world.CreateEntity();
    // Level 4 and a wave factor of 1.5 give a durability of 250 * 4 * 1.5 = 1500, with the base of
    // 1 unused because a formula is set. Damage has no formula, so it is 20 * 1.5 = 30, and armour
    // stays at 10 + 4 = 14.
    Parameters::ExposeParameters(world, robot, definition, 4, 1.5f);

    EXPECT_EQ(world.GetComponentOrDefault<Parameters::MaxDurability>(robot).Value, 1500);
    EXPECT_EQ(world.GetComponentOrDefault<Parameters::AttackDamage>(robot).Value, 30);
    EXPECT_EQ(world.GetComponentOrDefault<Parameters::Armor>(robot).Value, 14);
}

}  // namespace
}  // namespace Korvath::Battle
