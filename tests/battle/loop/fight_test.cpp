/*
 * Plays small battles on the real loop and checks movement, targeting, shooting, damage and
 * clean-up by their results. A test spawns robots, advances the loop in steps of 0.02 s, then
 * reads components or event buffers back. A spawned robot needs one step to come alive, which is
 * why some tests take two before they look. Fixture tests inherit one battle, while table-driven
 * ones build a new TestBattle per case so that cases share no world. Many expected numbers rest on
 * the constants set by TestBattle::Spawn.
 */
#include <gtest/gtest.h>

#include "battle/loop/support/test_battle.h"

namespace Korvath::Battle {
namespace {

class Fight : public ::testing::Test, public TestBattle {};

TEST_F(Fight, ARobotWalksIntoRangeStopsAndShootsItsEnemyDown) {
    const auto hunter = Spawn(Side::Player, {.damage = 30, .fireRate = 2, .range = 10, .speed = 5});
    const auto prey = Spawn(Side::Enemy, {.at = {30, 0, 0}});
    // The first step brings the robots to life and the second moves the hunter 5 * 0.02 = 0.1. The
    // interpolation position still holds the place before that move.
    Step(2);
    EXPECT_FLOAT_EQ(PositionOf(hunter).x, 0.1f);
    EXPECT_EQ(Get<Interpolation::Position>(hunter).Value.Value.x, 0);

    StepUntil([&] { return !IsAlive(prey); });

    // The hunter halts when 30 - x drops below its range of 10, give or take one step of travel.
    // Four shots of 30 take 100 down to -20: durability is not clamped at zero.
    EXPECT_NEAR(PositionOf(hunter).x, 20, 0.11);
    EXPECT_EQ(DurabilityOf(prey), -20);
    EXPECT_EQ(Get<ShotCounter>(hunter).TotalShots, 4U);
    EXPECT_EQ(ItemsOf<KilledInfo>(hunter).size(), 1U);
    Step();
    EXPECT_TRUE(ItemsOf<KilledInfo>(hunter).empty());
    EXPECT_FALSE(TargetOf(hunter).IsValid());
}

TEST(BattleCapacity, CountsThePlayersAndTheLargestWaveWithTheirFittedAbilities) {
    using Robot = BattleDefinition::Robot;
    const Robot scout{.id = "scout", .perkAbility = "dash", .moduleAbilities = {"gun", "", "shield"}};
    const Robot brute{.id = "brute", .moduleAbilities = {"", ""}};
    const BattleDefinition definition{
        .playerRobots = {scout, {}, brute},
        .enemyWaves = {{.enemyRobots = {brute, brute}}, {.enemyRobots = {scout, scout, {}}}, {.enemyRobots = {brute}}}};

    // Blank robots are skipped, so two players and a wave of two give 4. scout counts 3 abilities
    // and brute 1: the players bring 4, the second wave 6.
    const auto capacity = BattleCapacity::Of(definition);

    // The perk slot counts even when it is empty.
    EXPECT_EQ(capacity.Robots, 4);
    EXPECT_EQ(capacity.Abilities, 4 + 3 + 3);
    EXPECT_EQ(capacity.Entities(), 4 * (1 + BattleCapacity::ShortLivedPerRobot) + 10);
    EXPECT_EQ(BattleCapacity::Of({}).Entities(), 0);
}

TEST_F(Fight, ARobotSteersAroundAnObstacle) {
    Physics.Obstacles = {{{0, 0, 15}, 3}};
    const auto walker = Spawn(Side::Player, {.range = 5, .speed = 5});
    Spawn(Side::Enemy, {.at = {0, 0, 30}});
    // The condition runs before each step, so the overlap check covers the whole walk. The
    // walker's centre must stay more than 1 + 3 = 4 from the obstacle's.
    StepUntil([&] {
        EXPECT_FALSE(Physics.CheckSphere(PositionOf(walker), 1, Engine::AllLayers));
        return World.HasTag<TargetInRangeTag>(walker);
    });
    EXPECT_GT(PositionOf(walker).x, 0);
}

TEST(Repath, AWalledInRobotSweepsAsOftenAsItsStepsAllowAndKeepsTheLastWaySwept) {
    const auto turned = [](int times) {
        const float angle = 0.4f * static_cast<float>(times);
        return Vector3{std::sin(angle), 0, std::cos(angle)};
    };
    // A count of 2.5 allows sweeps at 0, 1 and 2 turns, ending at 2 * 0.4 = 0.8 radians. With 0 or
    // -1 nothing is swept and the old direction stays.
    const struct {
        float Steps;
        Vector3 Direction;
    } cases[] = {{0, Engine::Maths::Right}, {-1, Engine::Maths::Right}, {1, turned(0)}, {2.5f, turned(2)}};
    for (const auto& [steps, direction] : cases) {
        TestBattle battle;
        // These block the first four sweeps. At distance 3 they lie beyond the reach of 1 + 0.5,
        // as SphereCast ignores obstacles that overlap its start.
        for (int i = 0; i < 4; ++i) {
            battle.Physics.Obstacles.push_back({3.0f * turned(i), 0.5f});
        }
        const auto robot = battle.Spawn(Side::Player, {.range = 5});
        battle.Spawn(Side::Enemy, {.at = {0, 0, 30}});
        battle.World.AddComponent(robot, MoveDirection{Engine::Maths::Right});
        battle.World.AddComponent(robot, RepathSettings{.ScanDistance = 3, .StepAngle = 0.4f, .Steps = steps});
        battle.Step(2);
        EXPECT_LT(glm::distance(battle.Get<MoveDirection>(robot).Value, direction), 1e-5f) << steps;
    }
}

TEST_F(Fight, TheTargetChangesOnlyForANearerEnemyThatIsCloseOrAttacks) {
    const auto robot = Spawn(Side::Player, {.reAggroRadius = 5});
    Spawn(Side::Player, {.at = {0, 0, -2.5f}});
    const auto first = Spawn(Side::Enemy, {.at = {10, 0, 0}, .range = 1});
    Spawn(Side::Enemy, {.at = {-10, 0, 0}, .range = 1});
    Step();
    EXPECT_EQ(TargetOf(robot), first);

    // At about 8.5 it is nearer than the target's 10, but outside the re-aggro radius of 5 and
    // unable to reach the robot with a range of 1. StepFor(2) spans two re-aggro periods, time
    // enough for a wrong switch to show.
    Spawn(Side::Enemy, {.at = {6, 0, 6}, .range = 1});
    StepFor(2);
    EXPECT_EQ(TargetOf(robot), first);

    // The default range of 50 has the robot in reach from 8 away. With no fire rate, this counts
    // as attacking without a shot.
    const auto attacker = Spawn(Side::Enemy, {.at = {0, 0, 8}});
    StepFor(2);
    EXPECT_EQ(TargetOf(robot), attacker);

    const auto intruder = Spawn(Side::Enemy, {.at = {-4, 0, 0}, .range = 1});
    StepFor(2);
    EXPECT_EQ(TargetOf(robot), intruder);

    Kill(intruder);
    // A lost target is followed by the re-aggro delay of 0.5 s, or 25 steps.
    EXPECT_NEAR(StepUntil([&] { return TargetOf(robot) == attacker; }), 25, 1);
}

TEST_F(Fight, ATargetExactlyAtTheFireRangeIsOutOfRange) {
    const auto atTheEdge = Spawn(Side::Player, {.at = {10, 0, 0}, .range = 10});
    const auto justInside = Spawn(Side::Player, {.at = {-9.999f, 0, 0}, .range = 10});
    Spawn(Side::Enemy, {.range = 1});
    Step(2);
    EXPECT_FALSE(World.HasTag<TargetInRangeTag>(atTheEdge));
    EXPECT_TRUE(World.HasTag<TargetInRangeTag>(justInside));
}

TEST_F(Fight, BodiesArePushedApartByWeight) {
    const auto light = Spawn(Side::Player, {.at = {0, 0, 0}, .weight = 1});
    const auto heavy = Spawn(Side::Player, {.at = {1.8f, 0, 0}, .weight = 3});
    // Radii of 1 at distance 1.8 overlap by 0.2. A body moves by the other's share of the weight:
    // light 0.2 * 3/4 = 0.15, heavy 0.2 * 1/4 = 0.05.
    Step();
    EXPECT_NEAR(PositionOf(light).x, -0.15, 1e-6);
    EXPECT_NEAR(PositionOf(heavy).x, 1.85, 1e-6);
}

TEST_F(Fight, WeightlessRobotsOnOneSpotPartEvenly) {
    // Zero weights leave nothing to divide by, and a shared spot gives neither a push nor an aim
    // direction. The robots must still part, and the facing from Spawn must survive.
    const auto left = Spawn(Side::Player, {.range = 0, .weight = 0});
    const auto right = Spawn(Side::Enemy, {.range = 0, .weight = 0});
    World.AddTag<RepathTag>(left);
    Give(left, EffectProvoke{right});
    Step();
    EXPECT_EQ(Get<MoveDirection>(left).Value, Engine::Maths::Forward);

    World.AddComponent(left, FireTargetPosition{PositionOf(left)});
    Step();
    EXPECT_EQ(Get<MoveDirection>(left).Value, Engine::Maths::Forward);
    EXPECT_FLOAT_EQ(PositionOf(left).x, 0.4f);
    EXPECT_FLOAT_EQ(PositionOf(right).x, -0.4f);
}

TEST_F(Fight, TheBorderTurnsWithTheArena) {
    // The borders are a corner and a size: x 100 to 120, z -5 to 5. Turned about (100, 0) they
    // span x 95 to 105 and z 0 to 20. Less the robot's radius of 1, that puts it at (104, 19), its
    // height untouched.
    World.AddComponent(
        AddArena(10),
        WaveData{.ArenaCenter = {100, 0, 0}, .ArenaAngles = {0, 90, 0}, .ArenaBorders = {{100, -5}, {20, 10}}});
    const auto robot = Spawn(Side::Player, {.at = {150, 2, 50}});
    Step();
    EXPECT_LT(glm::distance(PositionOf(robot), Vector3(104, 2, 19)), 1e-4);
}

TEST_F(Fight, TheFireRateHoldsAcrossSteps) {
    const auto slow = Spawn(Side::Player, {.damage = 0, .fireRate = 3});
    const auto fast = Spawn(Side::Enemy, {.at = {10, 0, 0}, .damage = 0, .fireRate = 130});
    // An interval of 1/3 s is 16.67 steps; rounded up to 17 it would give 29 shots in 505 steps,
    // so the remainder must carry over. The fast robot needs two or three shots in one step.
    StepFor(10.1f);
    EXPECT_EQ(Get<ShotCounter>(slow).TotalShots, 30U);
    EXPECT_NEAR(Get<ShotCounter>(fast).TotalShots, 1308, 1);
}

TEST_F(Fight, SenselessWeaponsDoNotHangTheStep) {
    const auto target = Spawn(Side::Enemy, {.at = {0, 0, 10}});
    // The rate 1e30 gives an interval too short to move a float clock forward, so a loop that
    // fires until it has caught up would not end.
    for (const float rate : {0.0f, -1.0f, 1e30f, INFINITY, NAN}) {
        const auto shooter = Spawn(Side::Player, {.fireRate = rate});
        StepFor(1);
        EXPECT_EQ(Get<ShotCounter>(shooter).TotalShots, 0U) << rate;
    }
    Spawn(Side::Player, {.fireRate = 1, .projectileSpeed = 0});
    StepFor(1.5f);
    EXPECT_EQ(DurabilityOf(target), 90);
}

TEST_F(Fight, AProjectileStillLandsAfterItsShooterDies) {
    const auto shooter = Spawn(Side::Player, {.damage = 25, .fireRate = 1, .projectileSpeed = 20});
    const auto target = Spawn(Side::Enemy, {.at = {10, -1, 0}});
    StepUntil([&] { return ShotsInFlight(shooter) == 1; });

    // Distance 10 at speed 20 takes 0.5 s, or 25 steps, and Kill spends one of them itself.
    Kill(shooter);
    EXPECT_NEAR(StepUntil([&] { return ShotsInFlight(shooter) == 0; }), 23, 1);
    EXPECT_EQ(DurabilityOf(target), 75);
    // The dead shooter's buffer goes once its last shot has landed; dropped at death, it would
    // take the damage with it.
    EXPECT_FALSE(World.HasBuffer<ProjectileData>(shooter));
}

TEST(Shot, ArmorTechnologyAndCriticalHitsShapeItsDamage) {
    using enum DamageTypeFlags;
    constexpr auto green = Technologies::GreenCore;
    // The armour figures fit 1 / (1 + 0.02 * armour) after piercing, with a floor of 0.25: armour
    // 50 gives 0.5. Advantage multiplies by 1.5 and a critical hit by 1 + 0.5, so the combined
    // case is 10 * 0.5 * 1.5 * 1.5 = 11.25.
    const struct {
        const char* Name;
        TestRobot Shooter;
        TestRobot Target;
        float Damage;
    } cases[] = {
        {"plain", {}, {}, 10},
        {"armour", {}, {.armor = 50}, 5},
        {"armour has a limit", {}, {.armor = 5000}, 2.5f},
        {"partly pierced", {.armorPiercing = 50}, {.armor = 100}, 5},
        {"more than pierced", {.armorPiercing = 70}, {.armor = 50}, 10},
        {"armour ignored", {.weapon = IgnoreArmor}, {.armor = 50}, 10},
        {"advantage", {}, {.technology = green}, 15},
        {"advantage ignored", {.weapon = IgnoreTechnology}, {.technology = green}, 10},
        {"critical", {.critChance = 1}, {}, 15},
        {"never critical", {.critChance = 1, .weapon = IgnoreCritChance}, {}, 10},
        {"all at once", {.critChance = 1}, {.armor = 50, .technology = green}, 11.25f},
        {"miss", {.weapon = ShouldMiss}, {}, 0},
    };
    for (auto [name, shooter, target, damage] : cases) {
        TestBattle battle;
        shooter.fireRate = 2;
        target.at.x = 10;
        battle.Spawn(Side::Player, shooter);
        const auto victim = battle.Spawn(Side::Enemy, target);
        // Time for one shot but not two: the first waits 0.5 s and flies 0.1 s, and the second is
        // due at about 1 s.
        battle.StepFor(0.9f);
        EXPECT_FLOAT_EQ(100 - battle.DurabilityOf(victim), damage) << name;
    }
}

TEST(Shot, DeflectionAboveAccuracyIsTheChanceToMissUpToItsCap) {
    // The chance is (deflection - accuracy) / 100, held between 0 and 0.75: 50 - 20 gives 0.3, and
    // 500 gives the cap.
    const struct {
        int Deflection;
        int Accuracy;
        DamageTypeFlags Weapon;
        double Misses;
    } cases[] = {{50, 20, {}, 0.3}, {30, 40, {}, 0}, {500, 0, {}, 0.75}, {500, 0, DamageTypeFlags::IgnoreDeflect, 0}};
    for (const auto& [deflection, accuracy, weapon, misses] : cases) {
        TestBattle battle;
        const auto shooter = battle.Spawn(
            Side::Player,
            {.damage = 0, .fireRate = 2000, .projectileSpeed = 1e6f, .accuracy = accuracy, .weapon = weapon});
        const auto target = battle.Spawn(Side::Enemy, {.at = {10, 0, 0}, .deflection = deflection});
        // About 2000 shots keep the random error near 0.01, well under the tolerance. The misses
        // pile up over the steps, as the loop does not empty DamageMissed.
        battle.StepFor(1);
        const double shots = battle.Get<ShotCounter>(shooter).TotalShots;
        EXPECT_NEAR(battle.ItemsOf<DamageMissed>(target).size() / shots, misses, 0.04) << deflection;
    }
}

TEST(Shot, TheShieldTakesItFirst) {
    // Attempt is what would get past the shield: 25 - 10 = 15, or 25 when the shield is ignored. A
    // miss records it too, though it changes neither shield nor durability.
    const struct {
        DamageInfo Hit;
        float Shield;
        float Durability;
        float Attempt;
    } cases[] = {
        {{.Value = 25}, 0, 85, 15},
        {{.Value = 4}, 6, 100, 0},
        {{.Flags = DamageTypeFlags::IgnoreShield, .Value = 25}, 10, 75, 25},
        {{.Value = 25, .IsMiss = true}, 10, 100, 15},
    };
    for (const auto& [hit, shield, durability, attempt] : cases) {
        TestBattle battle;
        const auto robot = battle.Spawn(Side::Player);
        battle.Give(robot, EffectShield{10});
        battle.Hit(robot, hit);
        battle.Step();

        EXPECT_EQ(battle.ShieldOf(robot), shield);
        EXPECT_EQ(battle.DurabilityOf(robot), durability);
        EXPECT_FLOAT_EQ(battle.Get<RobotHealthStats>(robot).TotalHealthFraction, (shield + durability) / 110);
        EXPECT_EQ(battle.ItemsOf<DamageAttemptInfo>(robot).at(0).Value, attempt);
        EXPECT_EQ(battle.World.HasTag<DamagedTag>(robot), !hit.IsMiss);
        ASSERT_EQ(battle.ItemsOf<AppliedDamage>(robot).size(), hit.IsMiss ? 0U : 1U);
        for (const auto& applied : battle.ItemsOf<AppliedDamage>(robot)) {
            EXPECT_EQ(applied.Shield, 10 - shield);
            EXPECT_EQ(applied.Durability, 100 - durability);
        }
    }
}

TEST_F(Fight, HealsComeBeforeDamageAndStopAtTheMaximum) {
    const auto robot = Spawn(Side::Player);
    Hit(robot, {.Value = 95});
    Step();
    // The first hit left 5, so taking 30 before the heal would kill the robot. Healed first, it
    // gains the 95 it lacks and then drops to 70.
    Hit(robot, {.Value = 30});
    Heal(robot, 200);
    Step(2);
    EXPECT_EQ(DurabilityOf(robot), 70);
    EXPECT_EQ(ItemsOf<AppliedHeal>(robot).at(0).Durability, 95);
}

TEST_F(Fight, EveryoneWhoHitsARobotAsItDiesSharesTheKill) {
    const auto victim = Spawn(Side::Enemy, {.durability = 10});
    const auto attackers = {Spawn(Side::Player), Spawn(Side::Player), Entity::Invalid};
    for (const auto attacker : attackers) {
        // The first 20 already kills, yet the other hits of that step still count: 10 - 3 * 20 =
        // -50. The invalid source deals damage and credits nobody.
        Hit(victim, {.Source = attacker, .Value = 20});
    }
    Step();
    EXPECT_EQ(DurabilityOf(victim), -50);
    for (const auto attacker : attackers) {
        EXPECT_EQ(ItemsOf<KilledInfo>(attacker).size(), attacker.IsValid() ? 1U : 0U);
    }
}

TEST_F(Fight, ANewWaveBeginsOnAnEmptyArenaWithTheDurabilityThatWasLeft) {
    WaveCleanupView cleanup(World);
    const auto old = Spawn(Side::Player);
    const auto lasting = World.CreateEntity();
    Step();
    cleanup.CleanUpWorld();

    const auto veteran = Spawn(Side::Player);
    // The saved durability and its tag are set before the robot's first step; 40 of 100 gives 0.4.
    World.AddComponent(veteran, BattleState::Durability{40});
    World.AddTag<BattleState::BattleStateApplyTag>(veteran);
    Step(300);

    EXPECT_FALSE(World.IsAlive(old));
    EXPECT_TRUE(World.IsAlive(lasting));
    EXPECT_FLOAT_EQ(Get<RobotHealthStats>(veteran).DurabilityFraction, 0.4f);
    EXPECT_EQ(World.TableManager().GetRows<Position>().Length(), 1) << "the rows of the old robot are swept";
}

TEST_F(Fight, AnEntityGoesInTheStepInWhichItsTimeRunsOut) {
    const auto entity = World.CreateEntity();
    World.AddComponent(entity, TimeToLive{0.05f});
    // 0.05 s falls to 0.03, 0.01 and then -0.01, so the third step removes it.
    EXPECT_EQ(StepUntil([&] { return !World.IsAlive(entity); }), 3);
}

}  // namespace
}  // namespace Korvath::Battle
