#include "battle/abilities/support/ability_battle.h"
#include "support/allocation_counter.h"

namespace Korvath::Battle {
namespace {

constexpr float RobotDurability = 5000;
constexpr float ArenaHalfSize = 80;
constexpr int StepsPerSecond = 50;
/// The steps after it count as warm.
constexpr int WarmUpSteps = 100;
/// The time is taken from here on, when both sides are in range of each other.
constexpr int FightSteps = 60 * StepsPerSecond;

/// One step in the thick of a fight that nobody loses. "realtime" is battle seconds per second; "allocs" counts the
/// allocations of every step after the warm-up.
void Step(benchmark::State& state) {
    AbilityBattle battle;
    battle.AddArena(ArenaHalfSize);
    const int robotsPerSide = static_cast<int>(state.range(0));
    // Two squads of robots with a perk and three modules, as the set-up of such a battle would size it.
    battle.Loop.Reserve({.Robots = 2 * robotsPerSide, .Abilities = 2 * robotsPerSide * 4});
    battle.SpawnSquads(robotsPerSide, RobotDurability);
    Ecs::View robots(battle.World);
    robots.Require<Durability>();
    Ecs::View spentZones(battle.World);
    spentZones.Require<SpecialZone>().ExcludeTag<ActiveTag>();

    int steps = 0;
    const auto step = [&] {
        battle.Step();
        battle.Present();
        // This wave never ends, so it needs the care that the next one would bring.
        if (++steps % StepsPerSecond == 0) {
            robots.Update();
            robots.AddComponents(Durability{0.9f * RobotDurability});
            spentZones.Update();
            battle.World.DestroyEntities(spentZones.Entities());
        }
    };
    while (steps < WarmUpSteps) {
        step();
    }
    // Counted from early on, so that whatever grows only as the fight goes on shows too.
    const auto allocationsBefore = Benchmarks::AllocationCount();
    const int countedFrom = steps;
    while (steps < FightSteps) {
        step();
    }
    for (auto _ : state) {
        step();
    }
    state.counters["allocs"] = static_cast<double>(Benchmarks::AllocationCount() - allocationsBefore) /
                               static_cast<double>(steps - countedFrom);
    state.counters["realtime"] = {AbilityBattle::StepTime, benchmark::Counter::kIsIterationInvariantRate};
    if (!std::ranges::all_of(robots.Entities(), std::bind_front(&AbilityBattle::IsAlive, &battle))) {
        state.SkipWithError("A robot has died");
    }
}
BENCHMARK(Step)->Name("battle/step")->Arg(6)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

/// Waves of ten seconds in one world. "growth" is the bytes that each leaves on the heap.
void Waves(benchmark::State& state) {
    AbilityBattle battle;
    WaveCleanupView cleanup(battle.World);
    const auto wave = [&] {
        battle.AddArena(ArenaHalfSize);
        battle.SpawnSquads(6, 200);
        for (int i = 0; i < 10 * StepsPerSecond; ++i) {
            battle.Step();
            battle.Present();
        }
        cleanup.CleanUpWorld();
    };
    for (int i = 0; i < 50; ++i) {
        wave();
    }

    const double before = Benchmarks::HeapInUse();
    for (auto _ : state) {
        wave();
    }
    state.counters["growth"] = {Benchmarks::HeapInUse() - before, benchmark::Counter::kAvgIterations};
}
BENCHMARK(Waves)->Name("battle/waves")->Iterations(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Korvath::Battle
