/*
 * Casts scripted status effects on one robot and checks what each does to it, then lets robots
 * with random abilities fight to see that nothing escapes, diverges or logs. A table pairs each
 * effect's script text with a probe and the number the probe must read. Some probes read a
 * component at once, while others step the battle and sum the events of that window, so their
 * order and the time already passed matter. The random fights draw their effects from the same
 * table, so a new row joins them without further work. Outcomes are compared as exact floats,
 * which makes the order of random draws part of the result.
 */
#include <set>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "battle/abilities/support/ability_battle.h"
#include "engine/support/log_capture.h"
#include "platform/random.h"

namespace Korvath::Battle {
namespace {

namespace Mod = Modifications;

/// A subject that trades ten shots of 10 a second with a near enemy, beside an ally. A far enemy casts the effect.
struct Skirmish : AbilityBattle {
    // The subject must be what element 0 of the caster's enemy list yields, because the probes
    // read their values from it or from robots around it.
    Entity subject = Spawn(Side::Player, {.durability = 10000, .fireRate = 10});
    Entity ally = Spawn(Side::Player, {.at = {-3, 0, 0}, .durability = 10000});
    Entity enemy = Spawn(Side::Enemy, {.at = {0, 0, 5}, .durability = 10000, .fireRate = 10});
    Entity caster = Spawn(Side::Enemy, {.at = {0, 0, 30}, .durability = 10000});

    // Has the far enemy put the effect on the subject. The effect text is pasted into the script
    // unquoted, so a bare keyword must bring its own quotes and an effect with values its own
    // brackets.
    void Cast(const std::string& effect, float seconds) {
        Evaluate(
            caster,
            fmt::format(R"(["robot/add-status", ["element", 0, ["robot/select-robots", "#enemies", 0, 99]], {}, {}])",
                        effect, seconds));
    }

    /// The sum of one field over the events of the next 0.4 seconds.
    template <typename Event>
    float Sum(Entity robot, std::function<float(const Event&)> field) {
        // Drops what happened earlier, so that only the coming window counts. At ten shots a
        // second it holds four shots, which is where the factor 4 in the table's expected values
        // comes from.
        ClearEvents();
        StepFor(0.4f);
        float sum = 0;
        for (const auto& event : ItemsOf<Event>(robot)) {
            sum += field(event);
        }
        return sum;
    }
    // Sorting by damage type keeps the steady exchange of shots out of the sums for burning or
    // reflected damage.
    float Taken(Entity robot, DamageType type) {
        return Sum<AppliedDamage>(robot, [=](const auto& hit) { return hit.Type == type ? hit.Durability : 0; });
    }
};

using Probe = std::function<float(Skirmish&)>;

// Makes a probe from a pointer to a member. The cast lets integer and float fields share one probe
// type, and the component is fetched when the probe runs, not when the table is built.
template <typename T, typename Value>
Probe Field(Value T::* field) {
    return [=](Skirmish& battle) { return static_cast<float>(battle.Get<T>(battle.subject).*field); };
}

// For modifications that keep their fraction inside a Data member, which a single member pointer
// cannot reach.
template <typename T>
float Fraction(Skirmish& battle) {
    return battle.Get<T>(battle.subject).Data.Fraction;
}

/// Tells the order of two values apart.
template <typename First, typename Second>
float Fractions(Skirmish& battle) {
    // With 0.5 and 0.25 this gives 5.25, and swapped values would give 3, so an effect that writes
    // its values to the wrong components fails.
    return 10 * Fraction<First>(battle) + Fraction<Second>(battle);
}

// For effects whose only consequence checked here is the presence of their component; the bool
// becomes 1 or 0.
template <typename Effect>
float Carries(Skirmish& battle) {
    return battle.World.HasComponent<Effect>(battle.subject);
}

// The member pointer serves as the summed function, since std::function can call a pointer to a
// data member with an event. The call moves the battle on by 0.4 seconds.
float Healed(Skirmish& battle) {
    return battle.Sum<AppliedHeal>(battle.subject, &AppliedHeal::Durability);
}

// Counts only damage over time, so the enemy's ordinary shots at the subject do not show up. It
// steps the battle as well.
float Burnt(Skirmish& battle) {
    return battle.Taken(battle.subject, DamageType::OverTime);
}

// One row of the table: how to write the effect, how to observe it and what to expect. Values
// holds the arguments as script text, with commas between them but no brackets around them.
struct EffectCase {
    const char* Keyword;
    const char* Values;
    /// It reads 0 without the effect.
    Probe Consequence;
    float Expected;

    // The comma appears only when there are values: "#ArmorUp" with "20" becomes ["#ArmorUp", 20],
    // and "#Stun" with an empty text becomes ["#Stun"].
    [[nodiscard]] std::string Expression() const {
        return fmt::format(R"(["{}"{}{}])", Keyword, *Values ? ", " : "", Values);
    }
};

const std::vector<EffectCase>& EffectCases() {
    // It has to be static, because the lambda in the air support row uses it without capturing it,
    // and it has to come before the table that copies it.
    static const auto Flags = Field(&Mod::Flags::Value);
    // Expected values follow from the skirmish. Accuracy drops its fraction towards zero, so 7.9
    // gives 7 and -7.9 gives -7. Burning for 0.001 of 10000 durability takes 10 a tick, and a tick
    // each 0.2 seconds fits twice into the window, giving 20. Overload heals half of each 10
    // damage over four shots, so 20, while Absorb is held to 3 a shot and gives 12. Flags are sums
    // of bits, so a stun reads 1 + 2 + 4.
    static const std::vector<EffectCase> Cases{
        {"#AccuracyUp", "7.9", Field(&Mod::Accuracy::Term), 7},
        {"#AccuracyDown", "-7.9", Field(&Mod::Accuracy::Term), -7},
        {"#ArmorUp", "20", Field(&Mod::Armor::Term), 20},
        {"#ArmorDown", "-20", Field(&Mod::Armor::Term), -20},
        {"#ArmorPiercingUp", "5", Field(&Mod::ArmorPiercing::Term), 5},
        {"#ArmorPiercingDown", "-5", Field(&Mod::ArmorPiercing::Term), -5},
        {"#CritChanceUp", "1", Field(&Mod::CritChance::Term), 1},
        {"#CritChanceDown", "-1", Field(&Mod::CritChance::Term), -1},
        {"#DeflectUp", "30", Field(&Mod::Deflection::Term), 30},
        {"#DeflectDown", "-30", Field(&Mod::Deflection::Term), -30},
        {"#CooldownRechargeUp", "0.5", Field(&Mod::Cooldown::Fraction), 0.5f},
        {"#CooldownRechargeDown", "-0.5", Field(&Mod::Cooldown::Fraction), -0.5f},
        {"#DamageUp", "0.2", Fraction<Mod::OutgoingDamage>, 0.2f},
        {"#DamageDown", "-0.2", Fraction<Mod::OutgoingDamage>, -0.2f},
        {"#FireRateUp", "0.3", Fraction<Mod::FireRate>, 0.3f},
        {"#FireRateDown", "-1.5", Fraction<Mod::FireRate>, -1.5f},
        {"#RangeUp", "0.4", Fraction<Mod::FireRange>, 0.4f},
        {"#RangeDown", "-0.4", Fraction<Mod::FireRange>, -0.4f},
        {"#SpeedUp", "0.5, 0.25", Fractions<Mod::Speed, Mod::FireRate>, 5.25f},
        {"#SpeedDown", "-0.5, -0.25", Fractions<Mod::Speed, Mod::FireRate>, -5.25f},
        {"#LastStand", "0.5, -0.25", Fractions<Mod::OutgoingDamage, Mod::IncomingDamage>, 4.75f},
        {"#Vulnerable", "0.3", Fraction<Mod::IncomingDamage>, 0.3f},
        {"#AirSupport", "0.5, 9", [](auto& b) { return Flags(b) + Fraction<Mod::Speed>(b); }, 32 + 2 + 0.5f},
        {"#Stationary", "", Flags, 1},
        {"#Rooted", "", Flags, 1},
        {"#Stun", "", Flags, 1 + 2 + 4},
        {"#Silence", "", Flags, 4},
        {"#BuffBlock", "", Flags, 8},
        {"#DebuffBlock", "", Flags, 16},
        {"#ShieldRobot", "500", Field(&Parameters::MaxShield::Value), 500},
        {"#ProvokeShield", "500", Field(&Parameters::MaxShield::Value), 500},
        {"#ReflectDamage", "0.5", [](auto& b) { return b.Taken(b.enemy, DamageType::Reflected); }, 4 * 5},
        {"#Overload", "0.5", Healed, 4 * 5},
        {"#Absorb", "0.5, 3", Healed, 4 * 3},
        {"#RegenUp", "2, 0.2", Healed, 2 * 2},
        {"#BurningDot", R"(0.001, 0.2, "Pure")", Burnt, 2 * 10},
        {"#BlackHoleDot", "3, 0.2", Burnt, 2 * 3},
        {"#Blind", "2", [](Skirmish& b) { return b.Sum<DamageMissed>(b.enemy, [](auto) { return 1.0f; }); }, 2},
        {"#Protect", "5, 0.5",
         [](Skirmish& b) {
             // The ally is hit for 8 and the subject takes over half of it, 4. The hit must be
             // queued before Burnt, whose steps then carry it out after the old events are
             // cleared. Damage over time is used so that the enemy's shots are not counted along
             // with it.
             b.Hit(b.ally, {.Type = DamageType::OverTime, .Value = 8});
             return Burnt(b);
         },
         4},
        {"#Provoke", "",
         [](Skirmish& b) { return b.World.HasTag<LockedTargetTag>(b.subject) && b.TargetOf(b.subject) == b.caster; },
         1},
        {"#AttractTo", R"(["world/coords", 40, 0, 0], 5, 1)",
         [](Skirmish& b) {
             // The pull has been working since the cast, so only the way covered from here on
             // counts: 0.4 seconds at speed 5 is 2.
             const float before = b.PositionOf(b.subject).x;
             b.StepFor(0.4f);
             return b.PositionOf(b.subject).x - before;
         },
         2},
        {"#SpecialShot", R"(["#ArmorDown", -9], 0.3, 2)",
         [](Skirmish& b) { return static_cast<float>(b.Get<Mod::Armor>(b.enemy).Term); }, -9},
        {"#Punish", "2", Field(&EffectPunish::ShieldDamageFactor), 2},
        {"#VfxDamagePortal", "", Carries<EffectVfxDamagePortal>, 1},
        {"#VfxHealing", "", Carries<EffectVfxHealing>, 1},
    };
    return Cases;
}

// The first loop demands exactly one row for each effect in AllEffects, so an effect added without
// a row, or with two, fails here. The second loop applies each row in turn.
TEST(ScriptedEffects, EveryKeywordHasItsConsequenceUntilItEnds) {
    AllEffects::ForEach([](auto effect) {
        EXPECT_EQ(std::ranges::count(EffectCases(), effect.Keyword, &EffectCase::Keyword), 1) << effect.Keyword;
    });

    for (const auto& effect : EffectCases()) {
        SCOPED_TRACE(effect.Keyword);
        // A new battle for each row, so that no status or event of one effect reaches the next.
        Skirmish battle;
        // Gets the exchange of shots going before the effect arrives, since several probes count
        // shots.
        battle.StepFor(1);
        battle.Cast(effect.Expression(), 1);
        // The effect lasts 1 second. A probe that steps reads from 0.3 to 0.7 seconds after the
        // cast, well inside that time; longer waits here or in Sum could run past the end.
        battle.StepFor(0.3f);
        EXPECT_NEAR(effect.Consequence(battle), effect.Expected, 0.01);

        // At least 1.6 seconds have now passed since the cast, enough for the effect to end and
        // for a 0.3 second status from its last shot to end too.
        battle.StepFor(1.3f);
        // Compared exactly, without the tolerance used above: nothing may remain, not even a
        // rounding error from adding and subtracting a value.
        EXPECT_EQ(effect.Consequence(battle), 0);
        EXPECT_TRUE(battle.ItemsOf<StatusEffectItem>(battle.subject).empty());
    }
}

// A step of 2 makes two of four shots miss, as the table shows. Steps that come to less than one
// must neither fail nor make shots miss.
TEST(ScriptedEffects, BlindnessWithAStepBelowOneMissesNothing) {
    for (const auto* step : {"0", "0.9", "-3"}) {
        SCOPED_TRACE(step);
        Skirmish battle;
        battle.StepFor(1);
        battle.Cast(fmt::format(R"(["#Blind", {}])", step), 1);
        battle.StepFor(0.3f);
        // Without this check the count of zero misses would also pass if the effect had never been
        // applied.
        ASSERT_TRUE(battle.World.HasComponent<EffectBlind>(battle.subject));
        EXPECT_EQ(battle.Sum<DamageMissed>(battle.enemy, [](auto) { return 1.0f; }), 0);
        // Shows that shots really were fired and landed, so that zero misses is not just silence.
        EXPECT_GT(battle.Taken(battle.enemy, DamageType::Base), 0);
    }
}

// The target's defence of 100 resists debuffs unless the caster's efficiency of 100 cancels it or
// the cast carries the final true. Each cast below covers one of these combinations.
TEST(ScriptedEffects, ResistYieldsToEfficiencyAndToTheFlagButNotOnASpecialShot) {
    AbilityBattle battle;
    const auto weak = battle.Spawn(Side::Player, {.fireRate = 10});
    const auto strong = battle.Spawn(Side::Player, {.at = {3, 0, 0}, .debuffEfficiency = 100});
    const auto tough = battle.Spawn(Side::Enemy, {.at = {0, 0, 5}, .durability = 1000, .debuffDefence = 100});
    battle.Step();
    const auto cast = [&](Entity caster, const char* arguments) {
        battle.Evaluate(caster, fmt::format(R"(["each", "e", ["robot/select-robots", "#enemies", 0, 99],
                                          ["robot/add-status", "e", {}]])",
                                            arguments));
    };

    cast(weak, R"("#Stun", 9)");
    cast(weak, R"("#Rooted", 9, true)");
    cast(strong, R"("#Silence", 9)");
    // An unknown keyword is passed over without an exception, and its arguments are not evaluated,
    // or the call to "never" would fail the cast.
    cast(strong, R"(["#NoSuchEffect", ["never", "evaluated"]], 9)");
    // The true here concerns putting the special shot on the shooter itself. The stun its shots
    // carry to the target must still be resisted.
    battle.Evaluate(weak, R"(["robot/add-status", 0, ["#SpecialShot", "#Stun", 9, 1], 9, true])");
    battle.StepFor(1);

    // Rooted and silenced only. A stun that got through would also set the bit worth 2.
    EXPECT_EQ(battle.Get<Mod::Flags>(tough).Value, ModificationsFlags::Stationary | ModificationsFlags::Incapable);
    // The direct stun accounts for one resisted event, so more than two means that the shots'
    // stuns were resisted as well.
    EXPECT_GT(battle.ItemsOf<StatusEffectResisted>(tough).size(), 2U);
}

TEST(ScriptedEffects, RenewedSpecialShotDeliversTheNewEffectAndNoHolderIsLeftBehind) {
    Skirmish battle;
    battle.Step();
    // A special shot that carries another special shot must leave the enemy without any status.
    battle.Cast(R"(["#SpecialShot", ["#SpecialShot", "#Stun", 9, 1], 9, 1])", 1);
    battle.StepFor(0.5f);
    EXPECT_TRUE(battle.ItemsOf<StatusEffectItem>(battle.enemy).empty());

    // Cast half a second into an effect of 1 second, so it renews a special shot that is still
    // running.
    battle.Cast(R"(["#SpecialShot", "#Silence", 9, 1])", 1);
    // The armor effect lacks its value, so the cast throws. It must leave the silence from the
    // line before in force, which the later check on the enemy relies on.
    EXPECT_THROW(battle.Cast(R"(["#SpecialShot", ["#ArmorUp"], 9, 1])", 1), Exception);
    // Longer than the subject's status of 1 second, so whatever held the carried effect should be
    // gone, while the enemy's silence of 9 seconds still runs.
    battle.StepFor(2);
    EXPECT_TRUE(battle.World.HasComponent<EffectSilence>(battle.enemy));

    Ecs::View leftovers(battle.World);
    leftovers.RequireTag<OneWaveLifeTag>().ExcludeTag<RobotTag>().Update();
    EXPECT_EQ(leftovers.Length(), 0);
}

// Used both to build the arena and as the bound in the position check, so the two cannot drift
// apart.
constexpr float ArenaHalfSize = 20;

/// A module that gives a random effect to one side: directly, by a zone, or by the owner's shots.
AbilityDefinition RandomAbility(Random& random) {
    const auto effect = EffectCases()[random.Next(static_cast<int>(EffectCases().size()))].Expression();
    const auto* side = random.Next(2) == 0 ? "#enemies" : "#allies-all";
    const float seconds = random.NextFloat(0, 3);
    // All six texts are built before one is picked, so the draw for the special shot happens even
    // when another action is used. Adding or dropping a draw shifts everything random that
    // follows.
    const std::string actions[] = {
        fmt::format(R"(["robot/add-status", "r", {}, {}])", effect, seconds),
        fmt::format(R"(["robot/add-status", "owner", ["#SpecialShot", {}, {}, {}], 2])", effect, seconds,
                    random.Next(4)),
        fmt::format(R"(["world/create-zone", "#BlackHole", ["robot/get-coords", "r"], 3, {}, ["list", {}]])", seconds,
                    effect),
        R"(["robot/teleport", "owner", ["robot/get-coords", "r"]])",
        R"(["world/create-obstacle", ["robot/get-coords", "r"], 2, 1])",
        R"(["robot/clear-statuses", "r"])",
    };
    // Half the time the action is the plain status, otherwise any of the six, so the status comes
    // up in 7 of 12 abilities. The halt closes the script so that the ability can cool down and
    // start again.
    return AbilityBattle::Ability(
        fmt::format(R"({{"entry": ["do", ["each", "r", ["robot/select-robots", "{}", 0, 12], {}], ["ability/halt"]]}})",
                    side, actions[random.Next(2) == 0 ? 0 : random.Next(6)]),
        {{"CooldownLocal", random.NextFloat(0.5f, 3)}, {"CooldownInitial", random.NextFloat(0, 2)}});
}

/// Fights two waves in one world, and tells where everyone ended and how healthy.
std::vector<float> FightAtRandom(int seed) {
    // One generator shapes the robots and their abilities, and the battle gets the same seed for
    // its own. Both must depend on the seed alone for a fight to repeat.
    Random random(seed);
    AbilityBattle battle(seed);
    WaveCleanupView cleanup(battle.World);
    std::vector<float> outcome;
    // The second wave runs in the world the first one used, so anything the cleanup leaves behind
    // can show in it.
    for (int wave = 0; wave < 2; ++wave) {
        battle.AddArena(ArenaHalfSize);
        std::vector<Entity> robots;
        for (int i = 0; i < 8; ++i) {
            // Spawn points lie on a grid of 5 from -10 to 10, so robots may start on the same
            // spot. Projectile speed and weight can come out as 0, which brings those edge cases
            // in.
            const auto robot =
                battle.Spawn(Side(i % 2), {.at = Vector3(random.Next(-2, 3) * 5, 0, random.Next(-2, 3) * 5),
                                           .durability = 150,
                                           .fireRate = random.NextFloat(0, 4),
                                           .range = random.NextFloat(2, 20),
                                           .projectileSpeed = 20.0f * random.Next(4),
                                           .speed = random.NextFloat(0, 8),
                                           .weight = 1.0f * random.Next(3),
                                           .deflection = 20,
                                           .critChance = 0.2f,
                                           .debuffDefence = 20,
                                           .perkEnergyPerSecond = 40});
            // Lets the perk, the first of the four abilities, launch without a request.
            battle.World.AddTag<AutoPerkActiveTag>(robot);
            battle.Equip(robot,
                         {RandomAbility(random), RandomAbility(random), RandomAbility(random), RandomAbility(random)});
            robots.push_back(robot);
        }
        // Stops at the first failure instead of repeating it for hundreds of steps. The flag
        // belongs to the whole test, so later seeds then skip their steps too.
        for (int step = 0; step < 300 && !testing::Test::HasFailure(); ++step) {
            battle.Step();
            battle.Present();
            for (const auto robot : robots) {
                // NaN fails this too.
                const auto at = glm::abs(battle.PositionOf(robot));
                // Only living robots are held to the bounds. The height must be exactly 0, so a
                // robot lifted by any amount fails.
                EXPECT_TRUE(!battle.IsAlive(robot) || (at.x <= ArenaHalfSize && at.y == 0 && at.z <= ArenaHalfSize))
                    << "seed " << seed << ", step " << step << ": " << at.x << ' ' << at.y << ' ' << at.z;
            }
        }
        // Read before the cleanup, while the robots still exist, the dead ones included.
        for (const auto robot : robots) {
            outcome.insert(outcome.end(),
                           {battle.PositionOf(robot).x, battle.PositionOf(robot).z, battle.DurabilityOf(robot)});
        }
        cleanup.CleanUpWorld();
    }
    return outcome;
}

// Seed 3 is fought again after the other seeds, so state that leaks from one battle into the next
// would change its outcome and fail the lookup.
TEST(RandomBattles, KeepEveryoneInTheArenaAndRepeatWithTheirSeed) {
    const Testing::LogCapture log;
    std::set<std::vector<float>> outcomes;
    for (int seed = 1; seed <= 8; ++seed) {
        outcomes.insert(FightAtRandom(seed));
    }
    // Eight different outcomes show that the seed matters; if fights all ended alike, the repeat
    // would prove little.
    EXPECT_EQ(outcomes.size(), 8U);
    EXPECT_THAT(outcomes, testing::Contains(FightAtRandom(3)));
    EXPECT_THAT(log.Texts(), testing::IsEmpty());
}

TEST(RandomBattles, FullyEquippedSquadsFightToTheEnd) {
    const Testing::LogCapture log;
    AbilityBattle battle;
    battle.AddArena(40);
    const auto robots = battle.SpawnSquads(6, 200);
    const auto isAlive = std::bind_front(&AbilityBattle::IsAlive, &battle);
    battle.Step();

    // The first six robots are one squad and the rest the other. The battle is over as soon as
    // either has nobody alive.
    battle.StepUntil([&] {
        return std::none_of(robots.begin(), robots.begin() + 6, isAlive) ||
               std::none_of(robots.begin() + 6, robots.end(), isAlive);
    });
    EXPECT_THAT(log.Texts(), testing::IsEmpty());
}

}  // namespace
}  // namespace Korvath::Battle
