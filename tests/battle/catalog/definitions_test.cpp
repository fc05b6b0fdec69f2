/*
 * Checks how catalogue blueprints are turned into the definitions that a battle uses. Each test
 * fills in a few fields of a blueprint, passes it to CreateDefinition and reads the result, with
 * levels given only where a formula may apply.
 */
#include "battle/catalog/definitions.h"

#include <cmath>

#include <gtest/gtest.h>

#include "game_model/catalog/kvt_catalog.h"

namespace Korvath::Battle {
namespace {

using namespace GameModel;

RobotBlueprint Scout() {
    return {.Id = Backend::ItemBlueprintId::ValueOf("scout")};
}

TEST(Definitions, RobotGrowsByItsFormulasAfterTheBlueprintIsGone) {
    // The blueprint dies when the lambda returns, so the definition must own its formulas instead
    // of pointing back into it. Only durability has one, 100 * 3 = 300; the other values stay at
    // their base on level 3.
    const auto robot = [] {
        auto blueprint = Scout();
        blueprint.BaseDurability = 100;
        blueprint.DurabilityFormula = "durability * level";
        blueprint.BaseAttackDamage = 20;
        blueprint.BaseArmor = 3;
        blueprint.BaseArmorPiercing = 4;
        blueprint.BasePower = 50;
        return CreateDefinition(blueprint, {});
    }();

    EXPECT_EQ(robot.id, "scout");
    EXPECT_EQ(robot.GetDurability(3), 300);
    EXPECT_EQ(robot.GetAttackDamage(3), 20);
    EXPECT_EQ(robot.GetArmor(3), 3);
    EXPECT_EQ(robot.GetArmorPiercing(3), 4);
    EXPECT_EQ(robot.GetPower(3), 50);
    EXPECT_EQ(robot.minArmorDamageMult, 0.25f);
}

TEST(Definitions, CritChanceStaysBetweenZeroAndTheCap) {
    auto blueprint = Scout();
    // NaN is listed because it compares false with both bounds, so a plain clamp would let it
    // through.
    for (const auto [chance, expected] : {std::pair{0.9f, 0.75f}, {0.3f, 0.3f}, {-0.1f, 0}, {NAN, 0}}) {
        blueprint.CritChance = chance;
        EXPECT_EQ(CreateDefinition(blueprint, {}).critChance, expected);
    }
}

TEST(Definitions, TechnologyMustBeNamedExactly) {
    auto blueprint = Scout();
    // The match is case-sensitive, and a name that does not match gives 0 instead of an error.
    for (const auto& [name, expected] : {std::pair{"GreenCore", 2}, {"greencore", 0}, {"", 0}}) {
        blueprint.Technology = name;
        EXPECT_EQ(CreateDefinition(blueprint, {}).technologyInt, expected) << name;
    }
}

TEST(Definitions, AbilityKeepsItsOptionsInOrderWithTheirFormulas) {
    const auto ability = [] {
        AbilityBlueprint blueprint{.Id = Backend::ItemBlueprintId::ValueOf("nova"), .Source = "res:nova"};
        blueprint.ScaledOptions.Add("Radius", {.BaseValue = 8});
        blueprint.ScaledOptions.Add("Damage",
                                    {.BaseValue = 10, .Formula = "baseValue * robotLevel", .LocFormatOrder = 0});
        return CreateDefinition(blueprint);
    }();

    EXPECT_EQ(ability.source, "res:nova");
    ASSERT_EQ(ability.options.size(), 2U);
    // Radius was added first and stays first, although Damage sorts before it. Without a formula
    // it keeps its 8 on level 4, while Damage grows to 10 * 4 = 40.
    EXPECT_EQ(ability.options[0].key, "Radius");
    EXPECT_EQ(ability.options[0].GetValue(4), 8);
    EXPECT_EQ(ability.options[1].GetValue(4), 40);
    EXPECT_EQ(ability.options[1].locFormatOrder, 0);
}

}  // namespace
}  // namespace Korvath::Battle
