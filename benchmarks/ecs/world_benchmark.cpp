// The standard library's stable sort calls a function that the same library has deprecated.
#pragma clang diagnostic ignored "-Wdeprecated-declarations"

#include <algorithm>
#include <random>

#include "ecs/algorithms/radix.h"
#include "ecs/loop.h"
#include "support/allocation_counter.h"

namespace Korvath::Benchmarks {
namespace {

using namespace Ecs;

constexpr int Crowd = 100'000;

// The number serves only to make distinct types of the same layout, so that Position and Velocity
// are separate components.
template <int Number>
struct Triple {
    static constexpr ComponentName TypeName = "Benchmarks.Triple";
    float X = 0;
    float Y = 0;
    float Z = 0;
};
using Position = Triple<-1>;
using Velocity = Triple<-2>;

struct Hit {
    static constexpr BufferItemName TypeName = "Benchmarks.Hit";
    int Value = 0;
};

// Takes raw pointers as well as component accessors, so the plain arrays and the systems run the
// same loop body. Indexing the positions must give a reference, or the sums would be lost.
template <typename Positions, typename Velocities>
void Move(const Positions& positions, const Velocities& velocities, int count) {
    for (int i = 0; i < count; ++i) {
        auto& position = positions[i];
        const auto velocity = velocities[i];
        position.X += velocity.X;
        position.Y += velocity.Y;
        position.Z += velocity.Z;
    }
}

template <typename Moved, typename By>
class MoveSystem final : public ComponentSystem {
    void Initialize() override { _group = &CreateGroup().template Require<Moved, By>(); }
    void Execute() override {
        const auto positions = _group->GetComponentsAccess<Moved>();
        const auto velocities = _group->GetComponentsAccess<By>();
        // Both sides must be runs for the direct loop. If either is not, both are indexed through
        // their accessors, which gives the same result by the more general way.
        if (positions.IsRun() && velocities.IsRun()) {
            Move(positions.Run(), velocities.Run(), _group->Length());
        } else {
            Move(positions, velocities, _group->Length());
        }
    }

    Group* _group = nullptr;
};

std::vector<Entity> Spawn(World& world, std::int64_t count) {
    std::vector<Entity> entities(count);
    world.CreateEntities(entities);
    return entities;
}

// The floor for the systems below: the same additions over two arrays, without a world, groups or
// a loop.
void Plain(benchmark::State& state) {
    std::vector<Position> positions(Crowd);
    const std::vector<Velocity> velocities(Crowd, {1, 2, 3});
    for (auto _ : state) {
        auto* moved = positions.data();
        Move(moved, velocities.data(), Crowd);
        // Lets the pointer escape, so that the memory clobber after it forces the written
        // positions to count as used; otherwise the compiler could drop the work.
        benchmark::DoNotOptimize(moved);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(Plain)->Name("ecs/plain");

void Iterate(benchmark::State& state) {
    World world;
    const auto entities = Spawn(world, Crowd);
    world.AddComponents<Position>(entities, true);
    world.AddComponents(entities, Velocity{1, 2, 3});
    auto& loop = world.GetOrCreateLoop<Loop>();
    loop.AddSystem<MoveSystem<Position, Velocity>>();
    for (auto _ : state) {
        loop.Execute(1);
    }
}
BENCHMARK(Iterate)->Name("ecs/iterate");

// A full life of the crowd in each iteration: creation, two components and destruction. The rows
// to add are prepared outside the loop and are the same each time.
void Churn(benchmark::State& state) {
    World world;
    std::vector<Entity> entities(Crowd);
    const std::vector<Position> positions(Crowd);
    const std::vector<Velocity> velocities(Crowd, {1, 2, 3});
    for (auto _ : state) {
        world.CreateEntities(entities);
        world.AddComponents<Position>(entities, positions, false);
        world.AddComponents<Velocity>(entities, velocities, false);
        world.DestroyEntities(entities);
        // One lock and unlock for each table, all of it timed, so the cleaning up after the
        // destroyed crowd belongs to the result.
        for (int table = 0; table < world.TableManager().TablesCount(); ++table) {
            world.Lock();
            world.Unlock();
        }
    }
}
BENCHMARK(Churn)->Name("ecs/churn");

/// Before each step one member of the crowd in a hundred dies and a newcomer takes its place, as robots and shots
/// come and go in a battle. Only the step is timed: the group's refresh, the move, and the sweep at its end.
void DyingCrowd(benchmark::State& state) {
    World world;
    auto members = Spawn(world, Crowd);
    world.AddComponents<Position>(members, true);
    world.AddComponents(members, Velocity{1, 2, 3});
    auto& loop = world.GetOrCreateLoop<Loop>();
    loop.AddSystem<MoveSystem<Position, Velocity>>();
    // The first step fills the group with the whole crowd. Done here, it leaves the timed steps
    // only the changes.
    loop.Execute(1);

    std::vector<Entity> dying(Crowd / 100);
    std::vector<Entity> newcomers(dying.size());
    for (std::size_t step = 0; auto _ : state) {
        state.PauseTiming();
        for (std::size_t k = 0; k < dying.size(); ++k) {
            // The picks lie 100 apart and shift by one each step: step 3 takes members 3, 103, 203
            // and so on. A thousand picks span the crowd exactly, so nobody is picked twice and
            // after 100 steps everyone has been replaced.
            dying[k] = members[(step + k * 100) % members.size()];
        }
        std::ranges::sort(dying);
        world.DestroyEntities(dying);
        world.CreateEntities(newcomers);
        world.AddComponents<Position>(newcomers, false);
        world.AddComponents(newcomers, Velocity{1, 2, 3});
        for (std::size_t k = 0; k < dying.size(); ++k) {
            // Works out the same places again instead of going by the order of the dying, which
            // the sort has changed. The step may only advance after this, or dead entities would
            // stay in the list and be destroyed again later.
            members[(step + k * 100) % members.size()] = newcomers[k];
        }
        ++step;
        state.ResumeTiming();
        loop.Execute(1);
    }
}
BENCHMARK(DyingCrowd)->Name("ecs/dying_crowd");

/// Reads and writes back its table through copies, and takes a row away and gives it back on alternate steps.
class BusySystem final : public ComponentSystem {
public:
    // Keeps references, so the two descriptions must outlive the system and must not move.
    BusySystem(ComponentInfo& required, ComponentInfo& toggled) : _required(required), _toggled(toggled) {}

private:
    void Initialize() override {
        _group = &CreateGroup().Require<Position>().RequireBuffer<Hit>();
        // Besides the positions and hits that all these systems share, each requires a table of
        // its own, so their groups differ.
        _group->AddRequest(World().TableManager().GetType(_required), true);
    }

    void Execute() override {
        _group->UpdateComponents<Position>(_group->GetComponents<Position>());
        const auto hits = _group->GetBuffers<Hit>();
        for (int i = 0; i < hits.Length(); ++i) {
            // Clearing before the push keeps every buffer at one item, so repeated steps do not
            // make it grow.
            hits[i].Clear();
            hits[i].Push({i});
        }
        auto& tables = World().TableManager();
        // Its first entity is read right below, so the group must not be empty.
        const auto first = _group->Entities().Take(1);
        if (const auto type = tables.GetType(_toggled); tables.HasRow(type, first[0])) {
            tables.DeleteRows(type, first);
        } else {
            tables.FillRows(_toggled, first, nullptr, true);
        }
    }

    ComponentInfo& _required;
    ComponentInfo& _toggled;
    Group* _group = nullptr;
};

// A step of many small systems over only 20 robots, so the fixed cost of each system and table
// outweighs the work on rows.
void WarmStep(benchmark::State& state) {
    constexpr int Systems = 76;
    constexpr int Tables = 174;
    // Two fewer than the total, because Position and Hit bring the other two tables. The vector is
    // complete before any system refers to its elements and is declared before the world, so it
    // also outlives the systems.
    std::vector<ComponentInfo> infos(Tables - 2, {ComponentKind::Dense, NativeMemory::LayoutOf<Position>, "Filler"});
    World world;
    const auto robots = Spawn(world, 20);
    world.AddComponents<Position>(robots, true);
    (void)world.RequireBuffers<Hit>(robots, world.ViewArena(), true);
    for (auto& info : infos) {
        world.TableManager().FillRows(info, robots, nullptr, true);
    }
    auto& loop = world.GetOrCreateLoop<Loop>();
    for (int i = 0; i < Systems; ++i) {
        // Neighbours overlap: the table that system 0 toggles, infos[1], is the one that system 1
        // requires. So one system's change alters the group of the next, which has to refresh. The
        // last system reaches infos[76], well within the 172.
        loop.AddSystem<BusySystem>(infos[i], infos[i + 1]);
    }
    // Uncounted steps, so that rows have been both removed and given back before the allocations
    // are measured.
    for (int i = 0; i < 10; ++i) {
        loop.Execute(1);
    }

    const AllocationCounter counter(state);
    for (auto _ : state) {
        loop.Execute(1);
    }
}
BENCHMARK(WarmStep)->Name("ecs/warm_step");

/// Every second key is there already, so the write both overwrites and inserts all through the table.
void RowWrites(benchmark::State& state) {
    World world;
    const auto entities = Spawn(world, state.range(0));
    std::vector<Entity> half;
    // The even indices lose their rows at the end of each iteration, so the next write overwrites
    // the odd ones and inserts the even ones between them. Only the first iteration inserts
    // everything.
    std::ranges::copy_if(entities, std::back_inserter(half), [](Entity entity) { return entity.Index() % 2 == 0; });
    const std::vector<Position> rows(entities.size());
    for (auto _ : state) {
        world.AddComponents<Position>(entities, rows, true);
        world.RemoveComponents<Position>(half);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(RowWrites)->Name("ecs/row_writes")->RangeMultiplier(10)->Range(1'000, 1'000'000);

/// New keys spread all through a large table, as the entities of a wave come back from the free queue: the batch is
/// `state.range(0)` ascending runs that interleave, and an argument of 0 gives the same keys in one sorted batch.
void RunsIntoLargeTable(benchmark::State& state) {
    constexpr int Keys = 400'000;
    constexpr int NewKeys = 16'000;
    // 400,000 / 16,000 + 1 = 26, so every 26th of the 416,000 entities is a new key: exactly
    // 16,000 new ones, with 25 old ones after each.
    constexpr int Spacing = Keys / NewKeys + 1;
    World world;
    const auto entities = Spawn(world, Keys + NewKeys);
    std::vector<Entity> old;
    std::vector<Entity> sorted;
    for (int i = 0; i < Keys + NewKeys; ++i) {
        (i % Spacing == 0 ? sorted : old).push_back(entities[i]);
    }
    world.AddComponents<Position>(old, true);
    const int runs = static_cast<int>(state.range(0));
    std::vector<Entity> batch;
    // Deals the sorted keys out by stride. With two runs the batch holds positions 0, 2, 4 and so
    // on, then 1, 3, 5. An argument of 0 is raised to 1 here, which gives a single pass in order.
    for (int run = 0; run < std::max(runs, 1); ++run) {
        for (std::size_t k = run; k < sorted.size(); k += std::max(runs, 1)) {
            batch.push_back(sorted[k]);
        }
    }
    const std::vector<Position> rows(batch.size(), {1, 2, 3});
    for (auto _ : state) {
        // The last argument is true only for the batch in one ascending run; the interleaved ones
        // must not claim that order.
        world.AddComponents<Position>(batch, rows, runs == 0);
        state.PauseTiming();
        // Restores the table to the old keys, untimed, so that every write inserts all of its rows
        // and overwrites none.
        world.RemoveComponents<Position>(sorted);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * NewKeys);
}
BENCHMARK(RunsIntoLargeTable)
    ->Name("ecs/runs_into_large_table")
    ->Arg(0)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMicrosecond);

/// Each run sorts other keys, so that the branch predictor cannot learn them.
template <typename Sorter>
void Sorting(benchmark::State& state, Sorter sort) {
    const auto count = static_cast<int>(state.range(0));
    std::vector<std::uint32_t> pool(1 << 20);
    // A fixed seed, so both sorters get the same numbers on every run.
    std::ranges::generate(pool, std::mt19937(1));
    const NativeMemory::OwnedArena arena;
    int start = 0;
    for (auto _ : state) {
        const auto scope = arena.EnterScope();
        // Sorts a copy, because the pool must stay unsorted for later iterations. The copying is
        // timed, but equally for both sorters.
        sort(arena.TakeCopy(Slice<std::uint32_t>(pool, start, count)), arena);
        benchmark::ClobberMemory();
        // The remainder keeps start + count within the pool. With 100,000 keys the start after
        // 900,000 is 1,000,000 % 948,576 = 51,424, so a second pass over the pool also cuts it at
        // other places.
        start = (start + count) % (static_cast<int>(pool.size()) - count);
    }
}
BENCHMARK_CAPTURE(Sorting, radix, [](auto keys, Arena arena) { Radix::Sort(keys, arena); }) -> Name("ecs/radix_sort")
    -> Arg(1'000) -> Arg(Crowd);
BENCHMARK_CAPTURE(Sorting, stable, [](auto keys, Arena) { std::ranges::stable_sort(keys); }) -> Name("ecs/stable_sort")
    -> Arg(1'000) -> Arg(Crowd);

/// A new pool takes a batch of buffers, then takes it again, which doubles every region.
void BufferHandles(benchmark::State& state) {
    const NativeMemory::OwnedArena arena;
    for (auto _ : state) {
        Buffer pool(NativeMemory::LayoutOf<Hit>, Hit::TypeName);
        for (int round = 0; round < 2; ++round) {
            pool.Release(pool.Allocate(static_cast<int>(state.range(0)), 4, arena), arena);
        }
        // The arena outlives the iterations, so the handles of each one would pile up without
        // this.
        arena.Clear();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BufferHandles)->Name("ecs/buffer_handles")->RangeMultiplier(10)->Range(1'000, Crowd);

/// "slots" is the size of the pool at the end, which must not depend on the number of iterations.
void BufferChurn(benchmark::State& state) {
    World world;
    std::vector<Entity> entities(1'000);
    for (auto _ : state) {
        world.CreateEntities(entities);
        const auto hits = world.RequireBuffers<Hit>(entities, world.ViewArena(), false);
        for (int i = 0; i < hits.Length(); ++i) {
            // Lengths from 0 to 6 in turn, so empty buffers and several sizes are mixed: buffer 13
            // gets 6 items.
            hits[i].Resize(i % 7);
        }
        world.DestroyEntities(entities);
        // The lock and unlock follow the destruction within the same iteration, before the next
        // batch asks for buffers again.
        world.Lock();
        world.Unlock();
        // The handles in hits were taken from this arena, so it is cleared only after their last
        // use.
        world.ViewArena().Clear();
    }
    state.counters["slots"] =
        world.TableManager().PoolOf(world.GetBufferComponentType<Hit>()).Headers().Last().NextOffset();
}
// Registered twice with iteration counts a hundredfold apart, so that the two values of "slots"
// can be compared.
BENCHMARK(BufferChurn)->Name("ecs/buffer_churn")->Iterations(100);
BENCHMARK(BufferChurn)->Name("ecs/buffer_churn")->Iterations(10'000);

}  // namespace
}  // namespace Korvath::Benchmarks
