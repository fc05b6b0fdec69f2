/*
 * Runs script expressions against a small fixed battle and checks the functions that scripts use
 * to read and change it. A script's coordinates are observed by teleporting a robot to them, and
 * other values are turned into truths or into a coordinate first. Robots are named in scripts by
 * an index into the robots known to the running script: 0 is the robot it runs for, and selections
 * add more. Damage, healing and the clearing of statuses need a further step before they show,
 * while teleports and tags are there at once.
 */
#include <fmt/core.h>
#include <gmock/gmock.h>

#include "battle/abilities/support/ability_battle.h"

namespace Korvath::Battle {
namespace {

using testing::StartsWith;
using testing::ThrowsMessage;

/// An owner at the origin with an ally beside it, and two enemies ahead.
class HostFunctions : public testing::Test, public AbilityBattle {
protected:
    // The four robots are members, so they already exist when this body runs and the first step
    // includes them.
    HostFunctions() {
        AddArena(100);
        Step();
    }

    /// Where the point lies, found by sending the robot there.
    Vector3 Point(Entity robot, const std::string& expression) {
        // The teleport takes effect without a step, so the position can be read straight away. The
        // old one is put back so that one probe does not move the robot for the next.
        const auto before = Get<Position>(robot);
        Evaluate(robot, fmt::format(R"(["robot/teleport", "owner", {}])", expression));
        const auto point = PositionOf(robot);
        World.AddComponent(robot, before);
        return point;
    }

    // Brings a number out of a script by using it as the x of a teleport target. The trailing true
    // makes the count take in each selected robot.
    int Selected(const char* side, float radius) {
        const auto count =
            fmt::format(R"(["count", "r", ["robot/select-robots", "{}", "owner", {}], true])", side, radius);
        return static_cast<int>(Point(owner, fmt::format(R"(["world/coords", {}, 0, 0])", count)).x);
    }

    // Takes the arguments of the choice as script text, and tells the chosen robot by its
    // position, so the two enemies must stand on different spots.
    Vector3 ChosenEnemy(const std::string& how) {
        return Point(
            owner,
            fmt::format(
                R"(["robot/get-coords", ["robot-list/select", ["robot/select-robots", "#enemies", 0, 99], {}]])", how));
    }

    // The owner's values differ from those of the others so that the stats read back are
    // recognisable, and its armor shows which damage ignores it.
    Entity owner = Spawn(Side::Player, {.durability = 200, .range = 12, .armor = 50});
    Entity ally = Spawn(Side::Player, {.at = {2, 0, 0}});
    Entity near = Spawn(Side::Enemy, {.at = {0, 0, 6}});
    Entity far = Spawn(Side::Enemy, {.at = {0, 0, 20}});
};

// A robot is selected when its distance is strictly less than the radius plus 0.5. The near enemy
// at 6 is missed with 5.5, since 6 is not less than 6, and found with 5.6. The ally at 2 is missed
// with 1.5 for the same reason.
TEST_F(HostFunctions, SelectionGoesBySideAndItsOwnStrictBound) {
    EXPECT_EQ(Selected("#allies-all", 2), 2);
    EXPECT_EQ(Selected("#allies-others", 2), 1);
    EXPECT_EQ(Selected("#allies-others", 1.5f), 0);
    EXPECT_EQ(Selected("#enemies", 5.5f), 0);
    EXPECT_EQ(Selected("#enemies", 5.6f), 1);

    // Of the two enemies only the far one is left, so the dead are not selected.
    Kill(near);
    EXPECT_EQ(Selected("#enemies", 99), 1);
}

TEST_F(HostFunctions, ListSurvivesTheSelectionsInsideItsLoop) {
    // The inner loop makes 49 selections of allies for each enemy. If they overwrote the outer
    // list or its indexes, the damage would land on the wrong robots; instead each enemy loses 10
    // once and the ally nothing.
    Evaluate(owner, R"(["each", "enemy", ["robot/select-robots", "#enemies", 0, 99],
        ["def", "i", 0],
        ["while", ["<", ["set", "i", ["+", "i", 1]], 50], ["robot/select-robots", "#allies-all", 0, 99]],
        ["robot/damage", "enemy", 10]])");
    Step();
    EXPECT_EQ(DurabilityOf(near), 90);
    EXPECT_EQ(DurabilityOf(far), 90);
    EXPECT_EQ(DurabilityOf(ally), 100);
}

TEST_F(HostFunctions, ChoosesByEachKeyAndTheFirstOnATie) {
    // Both enemies are at full health here, so the first in the list wins. This has to be checked
    // before the hit below breaks the tie.
    EXPECT_EQ(ChosenEnemy(R"("#max", "#health-fraction")"), PositionOf(near));
    // From here the far enemy is the more damaged, holds the only buff and is free of debuffs, so
    // a single expected answer fits the different keys in the loop.
    Hit(far, {.Value = 10});
    Give(far, EffectArmorUp{1});
    Give(near, EffectRooted{});
    Step();

    for (const auto* how : {R"("#min", "#health-fraction")", R"("#max", "#distance")", R"("#min", "#distance", 2)",
                            R"("#max", "#buffs-count")", R"("#min", "#debuffs-count")"}) {
        EXPECT_EQ(ChosenEnemy(how), PositionOf(far)) << how;
    }
    EXPECT_EQ(ChosenEnemy(R"("#min", "#distance")"), PositionOf(near));
}

TEST_F(HostFunctions, ReadsARobot) {
    Give(owner, EffectShield{50});
    // The flags take the 100 straight from durability, past armor and shield. That leaves 100 of
    // 200, a fraction of 0.5, with the shield full at 50 of 50. Health counts both together: 150
    // of 250 is 0.6.
    Hit(owner, {.Flags = DamageTypeFlags::IgnoreArmor | DamageTypeFlags::IgnoreShield, .Value = 100});
    Step();

    // The last entry shows that the debug call counts as false and leaves its argument
    // unevaluated, as the unknown function inside would otherwise fail.
    for (const auto* truth : {
             R"(["robot/is-damaged", 0])",
             R"(["robot/has-target", 0])",
             R"(["not", ["robot/has-shot", 0]])",
             R"(["==", ["robot/durability-fraction", 0], 0.5])",
             R"(["==", ["robot/shield-fraction", 0], 1.0])",
             R"(["==", ["robot/health-fraction", 0], 0.6])",
             R"(["==", ["robot/get-stat", 0, "#max-durability"], 200.0])",
             R"(["==", ["robot/get-stat", 0, "#max-shield"], 50.0])",
             R"(["==", ["robot/get-stat", 0, "#base-range"], 12.0])",
             R"(["not", ["bool", ["debug/error", ["never", "evaluated"]]]])",
         }) {
        EXPECT_TRUE(Holds(owner, truth)) << truth;
    }
}

// Type names are matched by case. The misspelt "pure" is no error but lands as damage that armor
// reduces.
TEST_F(HostFunctions, DamageAndHealingLandInTheNextStepWithTheTypesFlags) {
    Evaluate(owner, R"(["do", ["robot/damage", 0, 20, "pure"], ["robot/damage", 0, 20, "Pure"]])");
    EXPECT_EQ(DurabilityOf(owner), 200);
    Step();
    // The armor of 50 halves the first 20 to 10, and the pure 20 lands in full: 200 - 10 - 20 =
    // 170.
    EXPECT_FLOAT_EQ(DurabilityOf(owner), 170);

    // The amount is read before the index is used, so it may select the robot.
    Evaluate(owner,
             R"(["robot/heal", 1, ["*", 5, ["count", "r", ["robot/select-robots", "#allies-all", 0, 0.5], true]]])");
    Step();
    EXPECT_FLOAT_EQ(DurabilityOf(owner), 175);
}

// The ally and enemy respawn points swap with the team of the robot that runs the script, while
// the centre is the same for both.
TEST_F(HostFunctions, PlacesDependOnTheOwnersTeamAndKeepTheirValues) {
    EXPECT_EQ(Point(owner, R"(["world/get-coords", "#respawn-ally"])"), Vector3(0, 0, -50));
    EXPECT_EQ(Point(near, R"(["world/get-coords", "#respawn-ally"])"), Vector3(0, 0, 50));
    EXPECT_EQ(Point(near, R"(["world/get-coords", "#respawn-enemy"])"), Vector3(0, 0, -50));
    EXPECT_EQ(Point(near, R"(["world/get-coords", "#respawn-center"])"), Vector3(0, 0, 0));
    // The position is bound to a name before the robot moves to 1, 2, 3. Getting 0, 0, 6 back
    // shows that the name holds the value of that moment and does not follow the robot.
    EXPECT_EQ(Point(near, R"(["let", ["home", ["robot/get-coords", 0, "#origin"]],
                              ["robot/teleport", 0, ["world/coords", 1, 2, 3]], "home"])"),
              Vector3(0, 0, 6));
}

TEST_F(HostFunctions, SceneryBlocksPathsAndSpots) {
    Physics.Obstacles = {{{10, 0, 0}, 0.1f}};
    // The obstacle at 10 lies beyond the point at 5 and still blocks the way, so the check does
    // not end at the target. The opposite direction is clear.
    EXPECT_FALSE(Holds(owner, R"(["robot/is-path-clear", 0, ["world/coords", 5, 0, 0]])"));
    EXPECT_TRUE(Holds(owner, R"(["robot/is-path-clear", 0, ["world/coords", -5, 0, 0]])"));
    // The occupied spot moves by the radius along both axes, from 10, 0 to 8, -2, while a free
    // spot comes back as it was.
    EXPECT_EQ(Point(owner, R"(["world/get-free-coords", ["world/coords", 10, 0, 0], 2.0])"), Vector3(8, 0, -2));
    EXPECT_EQ(Point(owner, R"(["world/get-free-coords", ["world/coords", 20, 0, 0], 2.0])"), Vector3(20, 0, 0));
    // A whole number is no radius, so the spot stays on the obstacle.
    EXPECT_EQ(Point(owner, R"(["world/get-free-coords", ["world/coords", 10, 0, 0], 2])"), Vector3(10, 0, 0));
}

TEST_F(HostFunctions, EveryArgumentIsReadBeforeTheRobotIsLookedUp) {
    // The robot at index 1 exists only once a later argument has selected the owner.
    const auto after = [](std::string_view value) {
        // Wraps a value so that reading it first selects the robot itself, the only one within
        // that radius, and so fills index 1. If the index were resolved before the argument is
        // read, the calls below would find no robot.
        return fmt::format(R"(["do", ["robot/select-robots", "#allies-all", 0, 0.5], {}])", value);
    };
    EXPECT_TRUE(
        Holds(owner, fmt::format(R"(["==", ["robot/get-stat", 1, {}], 200.0])", after(R"("#max-durability")"))));
    EXPECT_TRUE(Holds(owner, fmt::format(R"(["robot/is-path-clear", 1, {}])", after(R"(["world/coords", 5, 0, 0])"))));
    EXPECT_EQ(Point(ally, fmt::format(R"(["robot/get-coords", 1, {}])", after(R"("#origin")"))), Vector3(2, 0, 0));

    // Evaluated directly and not through Point, since the teleport itself is under test; the owner
    // therefore stays at the new place.
    Evaluate(owner, fmt::format(R"(["robot/teleport", 1, {}])", after(R"(["world/coords", 1, 2, 3])")));
    EXPECT_EQ(PositionOf(owner), Vector3(1, 2, 3));
    Evaluate(owner, fmt::format(R"(["robot/damage", 1, 20, {}])", after(R"("Pure")")));
    Step();
    EXPECT_FLOAT_EQ(DurabilityOf(owner), 180);
}

TEST_F(HostFunctions, ObstaclePushesRobotsOutUntilItIsGone) {
    // The far robot stands at 20, only 1 from the obstacle's centre at 19. It is pushed out until
    // it is 4 away, one more than the obstacle's radius of 3, and ends near 23.
    Evaluate(owner, R"(["world/create-obstacle", ["world/coords", 0, 0, 19], 3, 1])");
    StepFor(1.1f);
    EXPECT_NEAR(PositionOf(far).z, 23, 0.1);

    // The obstacle's 1 second is over, so a robot put back on the same spot must not move at all.
    World.AddComponent(far, Position{{0, 0, 20}});
    Step(5);
    EXPECT_EQ(PositionOf(far).z, 20);
}

// The name works with and without the leading mark, and both forms mean the same tag. As the
// second addition adds nothing, a single removal is enough.
TEST_F(HostFunctions, TagIsHeldOnce) {
    Evaluate(owner, R"(["do", ["robot/add-tag", 0, "#PerkActivated"], ["robot/add-tag", 0, "PerkActivated"]])");
    EXPECT_EQ(ItemsOf<StatusTags>(owner).size(), 1U);
    Evaluate(owner, R"(["robot/remove-tag", 0, "#PerkActivated"])");
    EXPECT_TRUE(ItemsOf<StatusTags>(owner).empty());
}

TEST_F(HostFunctions, CountsAndClearsOnlyBuffsAndDebuffs) {
    Give(owner, EffectDamageUp{0.1f});
    Give(owner, EffectStun{});
    // Absorb counts as neither buff nor debuff. Three effects are given but only two are counted,
    // and this one survives even the clearing without a selector.
    Give(owner, EffectAbsorb{});
    EXPECT_TRUE(Holds(owner, R"(["==", 2, ["robot/get-statuses-count", 0]])"));
    EXPECT_TRUE(Holds(owner, R"(["==", 1, ["robot/get-statuses-count", 0, "#buff"]])"));

    Evaluate(owner, R"(["robot/clear-statuses", 0, "#debuff"])");
    Step();
    EXPECT_TRUE(Holds(owner, R"(["==", 0, ["robot/get-statuses-count", 0, "#debuff"]])"));
    EXPECT_TRUE(World.HasComponent<EffectDamageUp>(owner));

    Evaluate(owner, R"(["robot/clear-statuses", 0])");
    Step();
    EXPECT_FALSE(World.HasComponent<EffectDamageUp>(owner));
    EXPECT_TRUE(World.HasComponent<EffectAbsorb>(owner));
}

// The zones run one after another in the same battle, so each must be wholly over before the next
// begins. The last two columns say whether the ally and the near enemy are affected; the far enemy
// never is.
TEST_F(HostFunctions, EachZoneActsOnItsSideForItsTime) {
    struct Case {
        const char* Name;
        int Type;
        const char* Whom;
        bool OnAlly;
        bool OnEnemy;
    };
    // Finds zones that still wait for their view. Present takes them out of this state, which is
    // why each round can expect exactly one.
    Ecs::View unseen(World);
    unseen.RequireTag<LoadSpecialZoneViewTag>();
    for (const auto& zone :
         {Case{"#FlamingArea", 0, R"(, 0, "#Enemies")", false, true},
          {"BlackHole", 1, "", true, true},
          {"#SupportBeacon", 2, R"(, 0, "#Allies")", true, false},
          {"#MortarExplosion", 100, R"(, 0, "All")", true, true},
          {"#RepairMode", 101, R"(, ["element", 0, ["robot/select-robots", "#enemies", 0, 99]], "#Allies")", false,
           true}}) {
        SCOPED_TRACE(zone.Name);
        // The unknown effect in the middle is skipped without stopping the list, and the later -7
        // replaces the -1 instead of adding to it. In the last case the zone belongs to an enemy,
        // so "#Allies" means the enemy side.
        Evaluate(owner, fmt::format(R"(["world/create-zone", "{}", ["robot/get-coords", 0], 5, 1,
                                  ["list", ["#ArmorDown", -1], ["#Nonsense"], ["#ArmorDown", -7]]{}])",
                                    zone.Name, zone.Whom));
        unseen.Update();
        ASSERT_EQ(unseen.Length(), 1);
        EXPECT_EQ(static_cast<int>(Get<SpecialZone>(unseen.Entities()[0]).Type), zone.Type);
        Present();

        // The zone lives for 1 second, so this looks shortly before its end and the next check, at
        // 1.2 seconds, after it.
        StepFor(0.9f);
        EXPECT_EQ(Get<Modifications::Armor>(ally).Term, zone.OnAlly ? -7 : 0);
        EXPECT_EQ(Get<Modifications::Armor>(near).Term, zone.OnEnemy ? -7 : 0);
        EXPECT_EQ(Get<Modifications::Armor>(far).Term, 0);
        StepFor(0.3f);
        // Neither term can be above 0 here, so a sum of 0 means that both are 0.
        EXPECT_EQ(Get<Modifications::Armor>(ally).Term + Get<Modifications::Armor>(near).Term, 0);
    }
}

TEST_F(HostFunctions, MistakesAreNamed) {
    // The pairs also fix the order of checks. An unknown selector is reported even when the robot
    // index 9 is invalid too, and the index error appears only once the selector is left out. A
    // fraction is refused where a whole number is needed, not rounded.
    const std::pair<const char*, const char*> mistakes[] = {
        {R"(["ability/get-timer", ":fuse"])", "There is no timer with name: fuse"},
        {R"(["set", "owner", 1])", "Variable is readonly 'owner'"},
        {R"(["robot/heal", 0])", "Invalid parameters count. Expected 2 but was 1"},
        {R"(["robot/add-status", 0])", "Invalid parameters count. Expected at least 2 but was 1"},
        {R"(["robot/add-status", 0, ["#SpeedUp", 1], 5])", "Invalid parameters count of #SpeedUp"},
        {R"(["robot/has-shot", -1])", "Index out of range"},
        {R"(["robot/get-stat", 0, "#luck"])", "GetStat unknown tail[1]:#luck"},
        {R"(["robot/get-coords", 0, "#home"])", "GetRobotCoords unknown selector: #home"},
        {R"(["world/get-coords", "#home"])", "GetWorldCoords unknown selector: #home"},
        {R"(["robot/add-tag", 0, "#"])", "There are no known values in T such as #"},
        {R"(["robot/add-tag", 0, "#perkactivated"])", "There are no known values in T such as perkactivated"},
        {R"(["world/create-zone", "#BlackHole", ["robot/get-coords", 0], 1, 1, ["list"], 9, "#Nobody"])",
         "There are no known values in T such as Nobody"},
        {R"(["world/create-zone", "#BlackHole", ["robot/get-coords", 0], 1, 1, ["list"], 9])", "Index out of range"},
        {R"(["robot/select-robots", "#enemies", 0.5, 1])", "Invalid node type. Expected Integer but was Float"},
        {R"(["robot-list/select", ["list", 0, 0], "#mid", "#distance"])", "RobotListSelect unknown tail[1]:#mid"},
        {R"(["robot-list/select", ["list", 0, 0], "#min", "#age"])", "RobotListSelect unknown tail[2]:#age"},
        {R"(["robot/get-statuses-count", 0, "#Buff"])", "GetStatusEffectsCount unknown tail[1]:#Buff"},
        {R"(["robot/clear-statuses", 9, "#all"])", "ClearStatusEffects unknown tail[1]:#all"},
    };
    for (const auto& mistake : mistakes) {
        // Only the start of the message is compared, so more text may follow it.
        EXPECT_THAT([&] { Evaluate(owner, mistake.first); }, ThrowsMessage<Exception>(StartsWith(mistake.second)));
    }
}

}  // namespace
}  // namespace Korvath::Battle
