/*
 * Plays status effects through the whole battle loop and checks what they do to robots, shots and
 * zones. The fixture is itself a test battle, so every test has its own world, with one player
 * robot at the centre of most scenes. Tests give effects or hits directly, advance the loop by
 * steps or seconds, and then read components and the reported items. At the end, whole random
 * battles check that robots stay inside the arena and that a seed repeats its outcome.
 */
#include <set>

#include <gtest/gtest.h>

#include "battle/loop/support/test_battle.h"
#include "platform/random.h"

namespace Korvath::Battle {
namespace {

class Effects : public ::testing::Test, public TestBattle {
protected:
    // Robot is a member and has been spawned by now, so this takes it through one step before the
    // test begins.
    void SetUp() override { Step(); }

    Entity AddShooter() { return Spawn(Side::Enemy, {.at = {0, 0, 10}, .fireRate = 10}); }

    // The carried effect sits on an entity of its own, the holder, and the shooter's status effect
    // refers to it. As the holder is RefDependent, it goes when nothing refers to it any more, and
    // projectiles in flight count as well as the shooter's effect.
    template <typename T>
    Entity GiveSpecialShot(Entity shooter, const T& carried, int period, float duration = 1000) {
        const auto holder = WorldExtensions::CreateOneWaveEntity(World);
        World.AddComponent(holder, carried);
        World.AddComponent(holder, SpecialShotHolder::CreateInstance(World, carried, 1000, 0, false));
        World.AddComponent(holder, RefDependent{});
        StatusEffects::AddStatusEffect(World, shooter, EffectSpecialShot{holder, period}, duration, 0, true, holder);
        return holder;
    }

    // The zone lies at the origin, where Robot stands. The effect is stored on the zone itself,
    // and the list names its type, which SetEffectTraits returns after making its traits known to
    // this world.
    template <typename T>
    Entity AddZone(SpecialZoneAppliesTo appliesTo, const T& effect, float duration) {
        const auto zone = WorldExtensions::CreateOneWaveEntity(World);
        World.AddComponent(zone, SpecialZone{.TeamId = Team::PlayerTeam, .AppliesTo = appliesTo});
        World.AddComponent(zone, Position{});
        World.AddComponent(zone, Radius{3});
        World.AddComponent(zone, TimeToAct{duration});
        World.AddTag<ActiveTag>(zone);
        World.AddComponent(zone, effect);
        World.RequireBuffer<SpecialZoneEffectList>(zone).Push({StatusEffects::SetEffectTraits(World, effect)});
        return zone;
    }

    // The defence of 50 gives debuffs a chance to be resisted, which the resistance test relies
    // on.
    const Entity Robot = Spawn(Side::Player, {.debuffDefence = 50});
};

TEST_F(Effects, EveryOneIsCountedReportedAndEnded) {
    std::set<std::string_view> names;
    // All effects are handed over with no step in between. Their names go into a set, so two
    // effects sharing a name would make it smaller than 44.
    AllEffects::ForEach([&](auto effect) { Give(Robot, effect, 0.1f); });
    for (const auto added : ItemsOf<StatusEffectAdded>(Robot)) {
        names.insert(StatusEffects::GetEffectName(World, added.Type));
    }
    const auto counts = [&] {
        const auto stats = Get<StatusEffectsStats>(Robot);
        return std::vector{stats.BuffsCount, stats.DebuffsCount, stats.OthersCount};
    };
    EXPECT_EQ(names.size(), 44U);
    // After four steps all of them still count, 12 + 18 + 14 = 44, and the fifth step ends them
    // together.
    Step(4);
    EXPECT_EQ(counts(), (std::vector{12, 18, 14}));

    Step();
    EXPECT_EQ(counts(), (std::vector{0, 0, 0}));
    EXPECT_EQ(ItemsOf<StatusEffectRemoved>(Robot).size(), 44U);
    for (const auto removed : ItemsOf<StatusEffectRemoved>(Robot)) {
        EXPECT_FALSE(World.HasComponent(removed.Type, Robot));
    }
}

TEST_F(Effects, TraitsBelongToTheirWorld) {
    Ecs::World first;
    Ecs::World second;
    const auto type = StatusEffects::SetEffectTraits(first, EffectStun{});
    // The rest proves something only if both worlds gave out the same type. That one type must
    // then mean a stun in the first world and a healing visual in the second, which a table shared
    // between worlds would mix up.
    ASSERT_EQ(type, StatusEffects::SetEffectTraits(second, EffectVfxHealing{}));

    EXPECT_EQ(StatusEffects::GetInfluenceType(first, type), StatusEffects::InfluenceType::Negative);
    EXPECT_EQ(StatusEffects::GetEffectName(second, type), "EffectVfxHealing");
    EXPECT_FALSE(StatusEffects::GetIsVisible(second, type));
    EXPECT_EQ(StatusEffects::GetEffectName(World, World.GetComponentType<Position>()), "unknown effect");
}

TEST_F(Effects, TypeIsKnownOnlyOnceItHasArrived) {
    // The loop has made the table, but no stun has come yet, only another effect.
    Give(Robot, EffectArmorUp{1});
    // Asking for the component type does not make the effect's traits known. Until the first stun
    // is given, the type gets the defaults: unknown, neutral and invisible.
    const auto stun = World.GetComponentType<EffectStun>();
    EXPECT_EQ(StatusEffects::GetEffectName(World, stun), "unknown effect");
    EXPECT_EQ(StatusEffects::GetInfluenceType(World, stun), StatusEffects::InfluenceType::Neutral);
    EXPECT_FALSE(StatusEffects::GetIsVisible(World, stun));

    Give(Robot, EffectStun{});
    EXPECT_EQ(StatusEffects::GetEffectName(World, stun), "EffectStun");
    EXPECT_EQ(StatusEffects::GetInfluenceType(World, stun), StatusEffects::InfluenceType::Negative);
    EXPECT_TRUE(StatusEffects::GetIsVisible(World, stun));
}

TEST_F(Effects, OnlyAnEqualOrStrongerOneReplacesAndItBringsItsOwnTime) {
    const auto timeLeft = [&] { return ItemsOf<StatusEffectItem>(Robot).back().RemainingTime; };
    Give(Robot, EffectArmorDown{-10}, 5);
    // The weaker one is dropped together with its longer time, so 5 remains. The equal one then
    // replaces it even though its time is shorter.
    Give(Robot, EffectArmorDown{-5}, 9);
    EXPECT_EQ(timeLeft(), 5);
    Give(Robot, EffectArmorDown{-10}, 2);
    EXPECT_EQ(timeLeft(), 2);
    Give(Robot, EffectArmorDown{-15}, 3);
    EXPECT_EQ(Get<EffectArmorDown>(Robot).Term, -15);
    // Replacing an effect is not reported as another arrival.
    EXPECT_EQ(ItemsOf<StatusEffectAdded>(Robot).size(), 1U);

    Give(Robot, EffectShield{10}, 1);
    // A shield is not replaced even by a bigger one, so the first keeps its time of 1.
    Give(Robot, EffectShield{99}, 9);
    EXPECT_EQ(timeLeft(), 1);
}

TEST_F(Effects, DefenceAboveEfficiencyResistsDebuffsOnly) {
    for (int i = 0; i < 2000; ++i) {
        StatusEffects::AddStatusEffect(World, Robot, EffectArmorUp{1}, 1, 0, false);
        // An efficiency of 50 equals the defence, which leaves no chance to resist. The buff above
        // has an efficiency of 0 and still gets through, as defence does not apply to buffs.
        StatusEffects::AddStatusEffect(World, Robot, EffectStun{}, 1, 50, false);
    }
    EXPECT_TRUE(ItemsOf<StatusEffectResisted>(Robot).empty());
    for (int i = 0; i < 2000; ++i) {
        StatusEffects::AddStatusEffect(World, Robot, EffectStun{}, 1, 20, false);
    }
    // The defence exceeds the efficiency by 50 - 20 = 30, so about 30 percent of 2000 are
    // resisted. The margin of 70 is over three standard deviations, each being about 20.
    EXPECT_NEAR(ItemsOf<StatusEffectResisted>(Robot).size(), 600, 70);
}

TEST_F(Effects, BlocksKeepOutTheirKind) {
    Give(Robot, EffectDebuffBlock{});
    Give(Robot, EffectBuffBlock{});
    Step();
    Give(Robot, EffectStun{});
    Give(Robot, EffectArmorUp{1});
    // This is neither a buff nor a debuff, so neither block stops it.
    Give(Robot, EffectStationary{});
    EXPECT_FALSE(World.HasComponent<EffectStun>(Robot));
    EXPECT_FALSE(World.HasComponent<EffectArmorUp>(Robot));
    EXPECT_TRUE(World.HasComponent<EffectStationary>(Robot));
}

TEST_F(Effects, StatChangesAddUpAndAreRebuiltInEveryStep) {
    // The fractions below are sums of powers of two, which floats hold exactly, so the results can
    // be compared for equality.
    const auto give = [&](auto... effects) { (Give(Robot, effects), ...); };
    give(EffectArmorUp{5}, EffectArmorDown{-8}, EffectAccuracyUp{7}, EffectAccuracyDown{-1}, EffectDeflectUp{9},
         EffectDeflectDown{-2});
    give(EffectArmorPiercingUp{3}, EffectArmorPiercingDown{-1}, EffectCritChanceUp{2}, EffectCritChanceDown{-1});
    give(EffectDamageUp{1}, EffectDamageDown{-0.25f}, EffectLastStand{2, -0.5f}, EffectVulnerable{0.125f});
    give(EffectSpeedUp{{1, 2}}, EffectSpeedDown{{-0.25f, -0.5f}}, EffectAirSupport{{4, 64}}, EffectFireRateUp{8},
         EffectFireRateDown{-0.125f});
    give(EffectRangeUp{0.5f}, EffectRangeDown{-2}, EffectCooldownRechargeUp{1}, EffectCooldownRechargeDown{-0.75f},
         EffectSilence{});
    // Three steps pass before the values are read. If the sums carried over from step to step,
    // armour would be at -9 instead of 5 - 8 = -3.
    Step(2);
    World.AddTag<Modifications::HasModifications>(Robot);
    Step();

    EXPECT_EQ(Get<Modifications::Armor>(Robot).Term, -3);
    EXPECT_EQ(Get<Modifications::Accuracy>(Robot).Term, 6);
    EXPECT_EQ(Get<Modifications::Deflection>(Robot).Term, 7);
    EXPECT_EQ(Get<Modifications::ArmorPiercing>(Robot).Term, 2);
    EXPECT_EQ(Get<Modifications::CritChance>(Robot).Term, 1);
    // Outgoing damage is 1 - 0.25 + 2, where the 2 comes from the last stand. The second value of
    // that effect goes into the incoming damage: -0.5 + 0.125.
    EXPECT_EQ(Get<Modifications::OutgoingDamage>(Robot).Data.Fraction, 2.75f);
    EXPECT_EQ(Get<Modifications::IncomingDamage>(Robot).Data.Fraction, -0.375f);
    // Speed adds the first values of the pairs, 1 - 0.25 + 4. The second values of the two speed
    // effects go into the fire rate, 2 - 0.5 + 8 - 0.125 = 9.375, but the 64 of the air support
    // does not, and it would stand out at once.
    EXPECT_EQ(Get<Modifications::Speed>(Robot).Data.Fraction, 4.75f);
    EXPECT_EQ(Get<Modifications::FireRate>(Robot).Data.Fraction, 9.375f);
    EXPECT_EQ(Get<Modifications::FireRange>(Robot).Data.Fraction, -1.5f);
    EXPECT_EQ(Get<Modifications::Cooldown>(Robot).Fraction, 0.25f);
    EXPECT_EQ(static_cast<int>(Get<Modifications::Flags>(Robot).Value), 38);
}

TEST_F(Effects, ARobotThatComesLaterGetsItsModificationsAndTheOthersStillStartFromZero) {
    Give(Robot, EffectArmorUp{5}, 0.1f);
    Step(2);
    const auto late = Spawn(Side::Player, {.at = {5, 0, 0}});
    Step();
    EXPECT_TRUE(World.HasComponent<Modifications::Flags>(late));
    // Making the modifications of the newcomer must not add the armour of the older robot a second
    // time, which would give 10.
    EXPECT_EQ(Get<Modifications::Armor>(Robot).Term, 5);

    Give(late, EffectArmorDown{-4}, 0.1f);
    StepFor(0.2f);
    // Both are back at zero although no effect is left to write a new sum.
    EXPECT_EQ(Get<Modifications::Armor>(Robot).Term, 0);
    EXPECT_EQ(Get<Modifications::Armor>(late).Term, 0);
}

TEST_F(Effects, AStunnedRobotNeitherWalksNorShootsButCanBePulled) {
    const auto enemy = Spawn(Side::Enemy, {.at = {0, 0, 20}, .fireRate = 10, .range = 15, .speed = 5});
    Give(enemy, EffectStun{}, 3);
    StepFor(1);
    EXPECT_EQ(PositionOf(enemy).z, 20);

    Give(enemy, EffectAttractTo{.Position = {0, 0, 5}, .Speed = 10, .MinDistance = 2});
    // The pull covers 12 units at speed 10 in about 1.2 seconds and ends 3 short of its point, one
    // more than MinDistance. The stun still has 0.1 seconds to go, so Robot is unhurt although it
    // is well within the range of 15.
    StepFor(1.9f);
    EXPECT_NEAR(PositionOf(enemy).z, 8, 0.21);
    EXPECT_EQ(DurabilityOf(Robot), 100);
    StepFor(0.5f);
    EXPECT_LT(DurabilityOf(Robot), 100);
}

TEST_F(Effects, ProvocationOverridesTheNearestTargetWhileItLasts) {
    // At a distance of 30 this robot is farther away than Robot, at 10, and outside the re-aggro
    // radius, so only the provocation can make it the target.
    const auto provoker = Spawn(Side::Player, {.at = {0, 0, -20}});
    const auto enemy = Spawn(Side::Enemy, {.at = {0, 0, 10}, .reAggroRadius = 15});
    Give(enemy, EffectProvoke{provoker}, 0.5f);
    StepFor(0.5f);
    EXPECT_EQ(TargetOf(enemy), provoker);
    Step(2);
    EXPECT_EQ(TargetOf(enemy), Robot);
}

TEST_F(Effects, BlindnessSpoilsEveryThirdShotAndOverloadStillHealsByIt) {
    const auto shooter = AddShooter();
    Hit(shooter, {.Value = 90});
    Give(shooter, EffectBlind{3});
    Give(shooter, EffectOverload{0.5f});
    // Two misses mean six shots. The four that hit take 40 from Robot, while the shooter heals by
    // 5 for each shot, missed ones included.
    StepUntil([&] { return ItemsOf<DamageMissed>(Robot).size() == 2; });
    EXPECT_EQ(DurabilityOf(Robot), 60);
    EXPECT_EQ(DurabilityOf(shooter), 10 + 5 * Get<ShotCounter>(shooter).TotalShots);

    StepUntil([&] { return Get<ShotCounter>(shooter).TotalShots == 7; });
    // A period of 0 spoils no shot. Under the old period the ninth would have missed, but the
    // count stays at 2 until Robot falls.
    Give(shooter, EffectBlind{0});
    StepUntil([&] { return !IsAlive(Robot); });
    EXPECT_EQ(ItemsOf<DamageMissed>(Robot).size(), 2U);
}

TEST_F(Effects, ShotsThatAreNeverFiredLeaveOldProjectilesAlone) {
    const auto shooter = Spawn(Side::Enemy, {.at = {0, 0, 10}, .fireRate = 200, .projectileSpeed = 1});
    StepUntil([&] { return ShotsInFlight(shooter) > 0; });
    // Robot is moved out of reach while the first projectiles are still on their way, so shots
    // fall due but none leaves. A period of 1 would mark each new shot, which makes any wrongly
    // marked old projectile show.
    World.AddComponent(Robot, Position{{0, 0, -100}});
    Give(shooter, EffectBlind{1});
    Give(shooter, EffectOverload{1});
    GiveSpecialShot(shooter, EffectStun{}, 1);
    Step(5);

    // Makes sure that the case has really come up: without a shot due, the checks below would pass
    // for no reason.
    ASSERT_TRUE(World.HasTag<ShotTag>(shooter));
    EXPECT_TRUE(ItemsOf<AppliedHeal>(shooter).empty());
    for (const auto& projectile : ItemsOf<ProjectileData>(shooter)) {
        EXPECT_EQ(projectile.Flags, DamageTypeFlags{});
        EXPECT_FALSE(projectile.SpecialEffectHolder.IsValid());
    }
}

TEST_F(Effects, ASpecialShotsHolderLivesUntilItsLastProjectileLands) {
    const auto shooter = Spawn(Side::Enemy, {.at = {0, 0, 10}, .damage = 1, .fireRate = 10, .projectileSpeed = 10});
    const auto holder = GiveSpecialShot(shooter, EffectRangeUp{0.5f}, 3, 0.6f);
    // A projectile needs about a second for the 10 units, so all six are still in the air. The
    // effect has ended after 0.6 seconds, and only the first and the fourth projectile keep the
    // holder alive.
    StepFor(0.7f);
    std::vector<bool> isSpecial;
    for (const auto& projectile : ItemsOf<ProjectileData>(shooter)) {
        isSpecial.push_back(projectile.SpecialEffectHolder == holder);
    }
    EXPECT_EQ(isSpecial, (std::vector{true, false, false, true, false, false}));

    StepUntil([&] { return !World.IsAlive(holder); });
    // Four hits of 1 have landed, so the holder went with the fourth projectile and did not wait
    // for the plain ones behind it.
    EXPECT_EQ(DurabilityOf(Robot), 96);
    EXPECT_EQ(Get<EffectRangeUp>(Robot).Fraction, 0.5f);
}

TEST_F(Effects, APeriodOfOneMarksEveryShotAndOfZeroOnlyTheFirst) {
    std::vector<std::pair<Entity, Entity>> shooters;
    for (const int period : {1, 0}) {
        const auto shooter = Spawn(Side::Enemy, {.at = {0, 0, 10}, .fireRate = 10, .projectileSpeed = 10});
        shooters.emplace_back(shooter, GiveSpecialShot(shooter, EffectRangeUp{0.5f}, period));
    }
    StepFor(0.7f);
    // The period counts down along with the shooters, from 1 to 0, in the order in which they were
    // made above.
    for (int period = 1; const auto [shooter, holder] : shooters) {
        const auto projectiles = ItemsOf<ProjectileData>(shooter);
        // With a single projectile the two periods would look the same.
        ASSERT_GE(projectiles.size(), 3U);
        for (std::size_t i = 0; i < projectiles.size(); ++i) {
            EXPECT_EQ(projectiles[i].SpecialEffectHolder == holder, period == 1 || i == 0) << period << ", " << i;
        }
        --period;
    }
}

TEST_F(Effects, AReplacingSpecialShotKeepsItsHolderAndAShieldStopsIt) {
    const auto shooter = AddShooter();
    const auto replaced = GiveSpecialShot(shooter, EffectArmorUp{1}, 1);
    const auto holder = GiveSpecialShot(shooter, EffectRangeUp{1}, 1);
    Give(Robot, EffectShield{25});
    // Shots of 10 use up the shield of 25 in the third hit, whose remaining 5 reach Robot. The
    // carried effect comes only with that hit, as the shield swallowed the first two whole.
    StepUntil([&] { return World.HasComponent<EffectRangeUp>(Robot); });

    EXPECT_EQ(DurabilityOf(Robot), 95);
    EXPECT_FALSE(World.IsAlive(replaced));
    EXPECT_TRUE(World.IsAlive(holder));
}

TEST_F(Effects, WhatIsLeftOfAShieldGoesWithIt) {
    Give(Robot, EffectShield{50}, 1);
    Hit(Robot, {.Value = 30});
    StepFor(0.5f);
    EXPECT_EQ(ShieldOf(Robot), 20);
    StepFor(0.6f);
    EXPECT_EQ(ShieldOf(Robot), 0);
    // Without a shield the fraction is NaN, which equals nothing, not even itself, so it has to be
    // asked for with isnan.
    EXPECT_TRUE(std::isnan(Get<RobotHealthStats>(Robot).ShieldFraction));
}

TEST_F(Effects, TheFirstAlliedProtectorInReachTakesTheHitsWithItsOwnArmor) {
    const auto enemy = Spawn(Side::Enemy, {.at = {0, 0, 3}});
    const auto tooFar = Spawn(Side::Player, {.at = {0, 0, -5.1f}});
    const auto first = Spawn(Side::Player, {.at = {5, 0, 0}, .armor = 50});
    const auto second = Spawn(Side::Player, {.at = {-3, 0, 0}});
    // Each of the first two fails one condition: the first is on the other side, the second is 5.1
    // away. The third is exactly at the radius of 5 and counts, and it wins over the nearer fourth
    // because it was made earlier.
    for (const auto protector : {enemy, tooFar, first, second}) {
        Give(protector, EffectProtect{.Radius = 5, .DamageFraction = 0.5f});
    }
    for (int i = 0; i < 100; ++i) {
        Hit(Robot, {.Value = 1});
    }
    Step();
    for (const auto robot : {Robot, enemy, tooFar, first, second}) {
        // Robot is spared completely. Half of the 100 goes to the protector, whose armour of 50
        // halves it again, so it loses 25.
        EXPECT_EQ(DurabilityOf(robot), robot == first ? 75 : 100);
    }
}

TEST_F(Effects, ReflectionAnswersDirectHitsOnceAndPassesArmor) {
    const auto enemy = Spawn(Side::Enemy, {.at = {0, 0, 10}, .armor = 50});
    Give(Robot, EffectReflectDamage{0.25f});
    Give(enemy, EffectReflectDamage{1});
    // These hits take 80 from Robot and send back a quarter, 20, which the enemy's armour does not
    // reduce. The enemy reflects everything, yet its own reflection is not answered, or the two
    // would go on in turn.
    for (int i = 0; i < 80; ++i) {
        Hit(Robot, {.Source = enemy, .Value = 1});
    }
    // None of these three is answered: a miss does no damage, damage over time is not a direct
    // hit, and the last has no source. The latter two still hurt Robot, so 100 - 80 - 4 - 4 = 12
    // is left.
    Hit(Robot, {.Source = enemy, .Value = 40, .IsMiss = true});
    Hit(Robot, {.Source = enemy, .Type = DamageType::OverTime, .Value = 4});
    Hit(Robot, {.Value = 4});
    Step();
    EXPECT_EQ(DurabilityOf(Robot), 12);
    EXPECT_EQ(DurabilityOf(enemy), 80);
}

TEST_F(Effects, AbsorbingTurnsDamageIntoACappedHeal) {
    Hit(Robot, {.Value = 90});
    Step();
    Give(Robot, EffectAbsorb{.HealFraction = 0.5f, .HealMax = 40});
    // Starting from 10, half of 30 heals 15, and the miss heals nothing. Later, half of 1000 is
    // capped at 40, which leads from 25 to 65.
    Hit(Robot, {.Value = 30});
    Hit(Robot, {.Value = 50, .IsMiss = true});
    Step();
    EXPECT_EQ(DurabilityOf(Robot), 25);
    Hit(Robot, {.Value = 1000});
    Step();
    EXPECT_EQ(DurabilityOf(Robot), 65);
}

TEST_F(Effects, TicksComeAtOnceThenAtTheirRateAndPassArmor) {
    const auto victim = Spawn(Side::Enemy, {.at = {0, 0, 10}, .durability = 2000, .armor = 50});
    // The rate is the time between ticks. In 2.5 seconds this one ticks at 0, 1 and 2, taking 1
    // percent of 2000 each time, and the next one ticks at 0 and 2.
    Give(victim, EffectBurningDot{{.RelativeDamageValue = 0.01f, .DamageRate = 1}}, 2.5f);
    Give(victim, EffectBlackHoleDot{{.AbsoluteDamageValue = 100, .DamageRate = 2}}, 2.5f);
    Step();
    EXPECT_EQ(DurabilityOf(victim), 1880);
    // Ticks at 0, 0.5 and 1, so it heals 3 in all.
    Give(victim, EffectRegenUpHot{{.AbsoluteValue = 1, .Rate = 0.5f}}, 1.2f);
    StepFor(5);
    EXPECT_EQ(DurabilityOf(victim), 2000 - 3 * 20 - 2 * 100 + 3);
}

TEST_F(Effects, AZoneAffectsTheChosenSideWhileItIsActive) {
    // The zones have a radius of 3 but reach a robot 4 away and not one at 4.1. The huge defence
    // shows that debuffs from a zone are not resisted.
    const auto touching = Spawn(Side::Enemy, {.at = {4, 0, 0}, .debuffDefence = 1000});
    const auto outside = Spawn(Side::Enemy, {.at = {-4.1f, 0, 0}});
    AddZone(SpecialZoneAppliesTo::Allies, EffectArmorUp{7}, 1);
    // Two zones with the same effect do not add up: the stronger one holds, so armour ends at 7
    // and not at 10.
    AddZone(SpecialZoneAppliesTo::Allies, EffectArmorUp{3}, 1);
    AddZone(SpecialZoneAppliesTo::Enemies, EffectBlackHoleDot{{.AbsoluteDamageValue = 1, .DamageRate = 100}}, 1);
    AddZone(SpecialZoneAppliesTo::All, EffectRooted{}, 1);
    Step(30);
    EXPECT_EQ(Get<Modifications::Armor>(Robot).Term, 7);
    EXPECT_EQ(Get<Modifications::Armor>(touching).Term, 0);
    EXPECT_EQ(DurabilityOf(Robot), 100);
    EXPECT_EQ(DurabilityOf(touching), 70) << "renewing restarts the countdown, so it ticks in every step";
    for (const auto robot : {Robot, touching, outside}) {
        EXPECT_EQ(World.HasComponent<EffectRooted>(robot), robot != outside);
    }
    // The effects outlast the first 30 steps and then run out by themselves, as the zones are no
    // longer there to renew them.
    EXPECT_NEAR(StepUntil([&] { return ItemsOf<StatusEffectItem>(Robot).empty(); }), 24, 1);
}

/// Two squads under a hail of random effects, until one is beaten.
class Brawl : TestBattle {
public:
    // The seed feeds both the battle and a separate generator for the scene and the effects, so a
    // seed fixes the whole fight. The generator is declared before the robots and is ready when
    // the loop draws from it. Sides alternate, which gives six robots each, in rows 30 apart.
    explicit Brawl(std::uint64_t seed) : TestBattle({}, seed), _random(seed) {
        AddArena(HalfSize);
        for (int i = 0; i < 12; ++i) {
            _robots.push_back(Spawn(Side(i % 2), {
                                                     .at = {_random.NextFloat(-9, 9), 0, i % 2 == 0 ? -15 : 15},
                                                     .fireRate = _random.NextFloat(0.5f, 4),
                                                     .range = _random.NextFloat(4, 15),
                                                     .projectileSpeed = 20,
                                                     .speed = _random.NextFloat(2, 6),
                                                     .weight = static_cast<float>(_random.Next(3)),
                                                     .deflection = 20,
                                                     .critChance = 0.2f,
                                                 }));
        }
    }

    /// Everyone's durability at the end.
    std::vector<float> FightToTheEnd() {
        Step();
        // The condition also does work: each time it is asked, it checks all positions and throws
        // in one more effect before it looks for a beaten side.
        StepUntil([&] {
            ExpectEveryoneInside();
            GiveRandomEffect();
            return IsBeaten(Team::PlayerTeam) || IsBeaten(Team::EnemyTeam);
        });
        std::vector<float> durabilities;
        for (const auto robot : _robots) {
            durabilities.push_back(DurabilityOf(robot));
        }
        return durabilities;
    }

private:
    static constexpr float HalfSize = 20;

    // The 12 must match the number of robots made in the constructor. Fallen robots can be drawn
    // as well.
    Entity AnyRobot() { return _robots[_random.Next(12)]; }

    bool IsBeaten(int team) {
        return std::ranges::none_of(_robots,
                                    [&](Entity robot) { return IsAlive(robot) && Get<Team>(robot).Id == team; });
    }

    // A failed ASSERT returns from the function it stands in, which therefore must be void. It
    // ends this check, not the fight.
    void ExpectEveryoneInside() {
        for (const auto robot : _robots) {
            const auto at = PositionOf(robot);
            ASSERT_TRUE(!IsAlive(robot) || (std::abs(at.x) < HalfSize && at.y == 0 && std::abs(at.z) < HalfSize));
        }
    }

    void GiveRandomEffect() {
        // Picks one effect type by counting down: with 2, the first two are passed over and the
        // third is given. After that the counter is negative and matches no other.
        int skip = _random.Next(AllEffects::Count);
        AllEffects::ForEach([&](auto effect) {
            if (skip-- == 0) {
                Randomize(effect);
                Give(AnyRobot(), effect, _random.NextFloat());
            }
        });
    }

    // The first branch whose field the effect has decides, so the order of the branches matters.
    // An effect with none of these fields keeps its defaults.
    void Randomize(auto& effect) {
        const float amount = _random.NextFloat(-2, 2);
        if constexpr (requires { effect.Term; }) {
            // Takes raw bits, so the terms are mostly huge and of either sign, unlike the amounts
            // between -2 and 2.
            effect.Term = static_cast<int>(_random.NextBits());
        } else if constexpr (requires { effect.Fraction; }) {
            effect.Fraction = amount;
        } else if constexpr (requires { effect.Data.SpeedFraction; }) {
            effect.Data = {amount * 5, amount};
        } else if constexpr (requires { effect.Source; }) {
            effect = {AnyRobot()};
        } else if constexpr (requires { effect.MinDistance; }) {
            // The point lies up to 40 from the middle, twice as far as the wall, so strong pulls
            // try to drag robots out of the arena.
            effect = {.Position = {amount * HalfSize, 0, 0}, .Speed = 50};
        } else if constexpr (requires { effect.Radius; }) {
            effect = {.Radius = 10, .DamageFraction = 0.5f};
        }
    }

    Random _random;
    std::vector<Entity> _robots;
};

TEST(RandomBattles, StayInTheArenaAndRepeatWithTheirSeed) {
    std::vector<float> previous;
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
        const auto outcome = Brawl(seed).FightToTheEnd();
        EXPECT_EQ(Brawl(seed).FightToTheEnd(), outcome);
        // Compares with the outcome of the previous seed and stores the new one in the same step.
        // In the first round the previous one is empty and differs in any case.
        EXPECT_NE(std::exchange(previous, outcome), outcome);
    }
}

}  // namespace
}  // namespace Korvath::Battle
