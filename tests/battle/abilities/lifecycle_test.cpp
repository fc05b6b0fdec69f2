/*
 * Follows abilities from equipping to disposal: when cooldowns, conditions, energy and silence let
 * them start, how their states and timers run, and what happens when a script fails. The first
 * ability a robot is given is its perk, which starts by energy and not by the modules' shared
 * cooldown, so tests about modules put a dummy perk in front. Most times are measured in
 * simulation steps and turned into seconds, with a tolerance for the step in which a start falls.
 */
#include <gmock/gmock.h>

#include "battle/abilities/support/ability_battle.h"
#include "engine/support/log_capture.h"
#include "platform/disposable.h"

namespace Korvath::Battle {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::StrEq;
using testing::ThrowsMessage;

// Halts in the step in which it starts, so tests that use it measure cooldowns alone, with no
// running time added.
const std::string Instant = R"({"entry": ["ability/halt"]})";

class Abilities : public testing::Test, public AbilityBattle {
protected:
    /// Behind a perk that is never asked for.
    std::vector<Entity> EquipModules(std::vector<AbilityDefinition> modules, float initialGlobalCooldown = 0) {
        // The first ability counts as the perk, so without this one the first module under test
        // would be treated differently. The list is taken by value, so the caller's copy stays as
        // it was.
        modules.insert(modules.begin(), Ability(Instant, {{"CooldownLocal", 0}}));
        const auto abilities = Equip(robot, modules, initialGlobalCooldown);
        // Leaves the perk out, so index 0 in a test is the first module it passed in.
        return {abilities.begin() + 1, abilities.end()};
    }

    bool Started(Entity ability) { return World.HasTag<AbilityStartedTag>(ability); }
    bool IsActive(Entity ability) { return World.HasTag<AbilityIsActiveTag>(ability); }

    // Present comes first so that a start that was already seen does not count again. Repeated
    // calls thus measure from one start to the next, and a start in the very next step gives one
    // StepTime, not 0.
    float SecondsUntilStart(Entity ability) {
        Present();
        return static_cast<float>(StepUntil([&] { return Started(ability); })) * StepTime;
    }

    // Starts fall on whole steps, so a measured time may be off by one; the extra half covers
    // float rounding.
    static constexpr float AStep = StepTime * 1.5f;
    Testing::LogCapture log;
    Entity robot = Spawn(Side::Player);
};

TEST_F(Abilities, LocalCooldownBeginsAtTheHaltAndRechargeShortensIt) {
    const auto module = EquipModules({Ability(R"({"entry": ["when", [">=", "state-time", 1], ["ability/halt"]]})",
                                              {{"CooldownLocal", 3}, {"CooldownInitial", 2}})})[0];
    EXPECT_NEAR(SecondsUntilStart(module), 2, AStep);
    // The cooldown does not run while the ability does: 1 second until the halt and then 3 of
    // cooldown make 4 between starts.
    EXPECT_NEAR(SecondsUntilStart(module), 1 + 3, 2 * AStep);

    // A recharge bonus of 0.5 divides the cooldown by 1.5, so 3 seconds become 2. The second that
    // the script itself runs is not shortened.
    Give(robot, EffectCooldownRechargeUp{0.5f});
    EXPECT_NEAR(SecondsUntilStart(module), 1 + 2, 2 * AStep);
}

TEST_F(Abilities, GlobalCooldownLetsOneModuleStartAtATimeButNotHoldThePerk) {
    const auto module = Ability(Instant, {{"CooldownLocal", 100}, {"CooldownGlobal", 3}});
    // The final 1 is the shared cooldown at the start, which holds back the first module. The
    // local cooldown of 100 keeps a module that has run from taking the turn of the next.
    const auto abilities = Equip(robot, {Ability(Instant, {{"CooldownGlobal", 5}}), module, module, module}, 1);

    EXPECT_NEAR(SecondsUntilStart(abilities[1]), 1, AStep);
    EXPECT_TRUE(World.HasTag<AbilityStoppedTag>(abilities[1]));
    EXPECT_NEAR(SecondsUntilStart(abilities[2]), 3, AStep);

    // With full energy and a request the perk starts in the next step, although the shared
    // cooldown set by the second module is still running. Its own 5 seconds then replace that
    // wait, so the last module starts after 5 and not after 3.
    World.AddComponent(robot, PerkEnergy{100});
    World.AddTag<PerkLaunchRequestedTag>(robot);
    EXPECT_EQ(SecondsUntilStart(abilities[0]), StepTime);
    EXPECT_NEAR(SecondsUntilStart(abilities[3]), 5, AStep);
}

TEST_F(Abilities, WithoutAnyCooldownAnAbilityRunsOnceFromSpawn) {
    // The condition is false and still the ability runs, as it has no cooldown option at all. It
    // damages the robot once in ten steps, so it does not start again either.
    Equip(robot,
          {Ability(R"({"condition": ["do", false], "entry": ["do", ["robot/damage", 0, 10], ["ability/halt"]]})")});
    Step(10);
    EXPECT_EQ(DurabilityOf(robot), 90);
}

TEST_F(Abilities, SilenceStopsStartsButNeitherItNorDeathStopsWhatRuns) {
    const auto modules = EquipModules(
        {Ability(R"({"entry": ["when", [">", "state-time", 2], ["ability/halt"]]})", {{"CooldownLocal", 1}}),
         Ability(Instant, {{"CooldownLocal", 1}, {"CooldownInitial", 0.5f}})});
    // The first module must be running before the silence arrives. The second, due after 0.5
    // seconds, is the one that is held back.
    Step();
    Give(robot, EffectSilence{});
    StepFor(1);
    EXPECT_FALSE(Started(modules[1]));

    Kill(robot);
    EXPECT_TRUE(IsActive(modules[0]));
    // Together with the second before the death this passes the 2 seconds the script waits for, so
    // it halts by itself on a dead robot.
    StepFor(1.1f);
    EXPECT_FALSE(IsActive(modules[0]));
}

TEST_F(Abilities, StatesTimersAndOptionsDriveAScript) {
    // The option's value is worked out from the robot's level and reaches the script as $Damage,
    // giving twice the level.
    const Option damage{"Damage", 0, [](int level) { return 2.0f * static_cast<float>(level); }};
    EquipModules({Ability(R"({
        "entry": ["do", ["ability/start-timer", ":fuse"], ["ability/set-state", ":wait"]],
        "wait": ["when", [">", "state-time", 0.49], ["ability/set-state", ":burn"]],
        "burn": ["when", [">", ["ability/get-timer", ":fuse"], 0.99],
            ["robot/damage", "owner", ["+", "$Damage", "state-time"]], ["ability/halt"]]})",
                          {damage, {"CooldownLocal", 100}})});

    EXPECT_EQ(StepUntil([&] { return DurabilityOf(robot) > 0 && DurabilityOf(robot) < 100; }), 52);
    // The state time starts again with each state while the timer runs on. When the timer passes
    // 0.99, the last state is only 0.5 seconds old, and that 0.5 is what gets added to the damage.
    EXPECT_NEAR(DurabilityOf(robot), 100 - 2 * RobotLevel - 0.5f, 1e-3);
}

TEST_F(Abilities, BrokenScriptsAreLoggedAndLeaveTheOthersRunning) {
    const std::vector<Option> ready{{"CooldownLocal", 1}};
    const auto modules = EquipModules({
        Ability(R"({"entry": ["robot/heal", 7, 1]})", ready),
        Ability(R"({"entry": ["robot/teleport", 0, ["list", 1, 2]]})", ready),
        Ability(R"({"entry": ["no-such-function", 1]})", ready),
        Ability(R"({"condition": ["list"], "entry": ["do"]})", ready),
        Ability(R"({"entry": ["robot/damage", 0, 1]})", ready),
    });
    Step(3);

    // Four of the five scripts fail, and each is logged anew in each of the three steps, so 12
    // errors.
    EXPECT_EQ(log.TakeErrors().size(), 4U * 3);
    // A script that fails in its entry state stays active and is tried again, while one whose
    // condition fails never becomes active.
    EXPECT_TRUE(IsActive(modules[0]));
    EXPECT_FALSE(IsActive(modules[3]));
    // The last module deals 1 in each step, but damage lands a step later, so only two of the
    // three hits have arrived.
    EXPECT_EQ(DurabilityOf(robot), 98);
}

TEST_F(Abilities, AFailureThatIsNoScriptErrorEndsTheStep) {
    const std::vector<Option> ready{{"CooldownLocal", 1}};
    // The overflow of a script's arithmetic is the platform's, not the script's.
    for (const auto* script :
         {R"({"entry": ["*", 100000, 100000]})", R"({"condition": ["<", ["+", 2147483647, 1], 0], "entry": ["do"]})"}) {
        // Each script gets its own battle, because the exception breaks off the step halfway.
        AbilityBattle battle;
        const auto owner = battle.Spawn(Side::Player);
        battle.Equip(owner, {Ability(Instant, {{"CooldownLocal", 0}}), Ability(script, ready)});
        EXPECT_THROW(battle.Step(), OverflowException) << script;
    }
    EXPECT_THAT(log.TakeErrors(), testing::IsEmpty());
}

TEST_F(Abilities, EnergyComesFromShotsHitsKillsAndTime) {
    const auto gunner =
        Spawn(Side::Player,
              {.at = {5, 0, 0}, .damage = 10, .fireRate = 1, .perkEnergyPerAttack = 3, .perkEnergyPerKill = 20});
    const auto victim = Spawn(Side::Enemy, {.at = {5, 0, 5}, .durability = 20});
    const auto idler = Spawn(Side::Player, {.at = {-5, 0, 0}, .perkEnergyPerSecond = 10});
    Hit(robot, {.Value = 25});

    Step();
    // The extra 1 is the single step taken above, which also earned the idler energy.
    const int steps = 1 + StepUntil([&] { return !IsAlive(victim); });

    EXPECT_FLOAT_EQ(Get<PerkEnergy>(robot).Value, 25);
    // The victim's 20 durability takes two shots of 10, each worth 3, and the kill adds 20, so 26.
    // The robot that was hit for 25 gets one point for each point of damage.
    EXPECT_FLOAT_EQ(Get<PerkEnergy>(gunner).Value, 2 * 3 + 20);
    EXPECT_NEAR(Get<PerkEnergy>(idler).Value, static_cast<float>(steps) * StepTime * 10, 1e-3);
}

// A request made without enough energy is kept, not dropped. The 50 second cooldowns do not hold
// back a perk once it is charged.
TEST_F(Abilities, EarlyRequestWaitsForTheChargeAndSpendsIt) {
    const auto perk = Equip(robot, {Ability(Instant, {{"CooldownLocal", 50}, {"CooldownInitial", 50}})})[0];
    World.AddTag<PerkLaunchRequestedTag>(robot);
    Step(5);
    World.AddComponent(robot, PerkEnergy{95});
    Hit(robot, {.Value = 10});
    // The hit lifts the energy from 95 to 105 in this step, but the charge is acted on only in the
    // next one.
    Step();
    EXPECT_FLOAT_EQ(Get<PerkEnergy>(robot).Value, 105);
    EXPECT_FALSE(Started(perk));

    Step();
    EXPECT_TRUE(Started(perk));
    // The launch empties the store, so the 5 above the needed 100 are lost as well.
    EXPECT_EQ(Get<PerkEnergy>(robot).Value, 0);
    EXPECT_FALSE(World.HasTag<PerkLaunchRequestedTag>(robot));
    EXPECT_FALSE(World.HasTag<PerkHasChargedTag>(robot));
}

TEST_F(Abilities, AutomaticPerkWaitsItsDelayAgainAfterAnInterruption) {
    // With a maximum of 0 the perk needs no energy, so only the delay of 2 seconds decides when it
    // launches.
    const auto eager = Spawn(Side::Player, {.at = {5, 0, 0}, .perkEnergyMax = 0, .autoPerkDelay = 2});
    const auto perk = Equip(eager, {Ability(Instant, {{"CooldownLocal", 0}})})[0];
    StepFor(3);
    EXPECT_TRUE(World.HasTag<PerkReadyForLaunchTag>(eager));
    EXPECT_FALSE(Started(perk));

    World.AddTag<AutoPerkActiveTag>(eager);
    // The delay had already passed while automatic launching was off, so the perk starts in the
    // next step.
    EXPECT_EQ(SecondsUntilStart(perk), StepTime);

    StepFor(1.5f);
    // Given 1.5 seconds into the new delay. Even a silence of no length restarts it, so the wait
    // is the full 2 seconds and two steps rather than the remaining 0.5.
    Give(eager, EffectSilence{}, 0);
    EXPECT_NEAR(SecondsUntilStart(perk), 2 + 2 * StepTime, AStep);
}

// Registering the same id twice gives two indexes, not one. An index past the end yields an empty
// name, while a negative one throws.
TEST_F(Abilities, FactoryNamesEveryRegistrationAndRefusesUnknownIds) {
    auto& factory = Loop.AbilitiesFactory();
    const std::vector indexes{factory.RegisterDefinition({.id = "a"}), factory.RegisterDefinition({.id = "b"}),
                              factory.RegisterDefinition({.id = "a"})};

    EXPECT_THAT(indexes, ElementsAre(0, 1, 2));
    EXPECT_EQ(factory.GetAbilityNameByIndex(1), "b");
    EXPECT_EQ(factory.GetAbilityNameByIndex(2), "a");
    EXPECT_EQ(factory.GetAbilityNameByIndex(3), "");
    EXPECT_THROW((void)factory.GetAbilityNameByIndex(-1), IndexOutOfRangeException);
    EXPECT_THAT([&] { Equip(robot, {{.id = "unknown"}}); },
                ThrowsMessage<KeyNotFoundException>(StrEq("Unknown ability type id 'unknown'")));
}

TEST_F(Abilities, FailingDisposalsDoNotStopTheRest) {
    struct Stubborn final : IAbility, IDisposable {
        bool IsActive() const override { return false; }
        void Reset() override {}
        void Integrate(Entity, float) override {}
        bool CheckActivationCondition(Entity) override { return false; }
        void Dispose() override { throw Exception("no"); }
    };
    // Both entries point to the same object, so its disposal is tried and fails twice. The
    // aggregate must hold both failures, which shows that the first did not end the loop.
    const std::vector<std::shared_ptr<IAbility>> items(2, std::make_shared<Stubborn>());

    EXPECT_THAT([&] { Loop.AbilitiesFactory().Destroy(items); },
                testing::Throws<AggregateException>(
                    testing::AllOf(testing::Property(&AggregateException::InnerExceptions, testing::SizeIs(2)),
                                   testing::Property(&Exception::Message, HasSubstr("Abilities destruction failed")))));
}

}  // namespace
}  // namespace Korvath::Battle
