#include "ecs/algorithms/entity_collections.h"

#include <algorithm>
#include <array>

#include "ecs/algorithms/radix.h"

namespace Korvath::Ecs {
namespace {

/// What is left of an ascending stretch of a batch.
struct Run {
    int Start = 0;
    int End = 0;
};

/// A batch of recycled entities is a few ascending runs, which merge much faster than anything sorts.
constexpr int MostRunsToMerge = 8;

/// The runs of a batch, or none if they do not fit the room.
Slice<Run> FindRuns(EntityBatch entities, Slice<Run> room) {
    int count = 0;
    for (int start = 0; start < entities.Length(); start = room[count++].End) {
        if (count == room.Length()) {
            return {};
        }
        const Entity* end = std::ranges::is_sorted_until(entities.begin() + start, entities.end(), {}, &Entity::Id);
        room[count] = {start, static_cast<int>(end - entities.begin())};
    }
    return room.Take(count);
}

/// Moves a block at a time: from the run with the smallest head, all that comes before the next smallest.
void MergeRuns(EntityBatch source, Slice<Run> runs, Slice<Entity> sorted, Slice<int> positions) {
    const auto rank = [source](int position) { return std::uint64_t{source[position].Id} << 32 | position; };
    const auto headOf = [rank](const Run& run) { return run.Start < run.End ? rank(run.Start) : UINT64_MAX; };

    for (int done = 0; done < source.Length();) {
        Run& first = *std::ranges::min_element(runs, {}, headOf);
        std::uint64_t limit = UINT64_MAX;
        for (const Run& run : runs) {
            limit = &run == &first ? limit : std::min(limit, headOf(run));
        }
        int count = 1;
        for (int step = 1; step > 0;) {
            const bool fits = first.Start + count + step <= first.End && rank(first.Start + count + step - 1) < limit;
            count += fits ? step : 0;
            step = fits ? step * 2 : step / 2;
        }
        Slice<Entity>(sorted, done, count).CopyFrom({source, first.Start, count});
        FillRange({positions, done, count}, first.Start, 1);
        first.Start += count;
        done += count;
    }
}

}  // namespace

int GetLowerBound(EntityBatch entities, Entity entity) {
    return BinarySearch::GetLowerBound(entities.Reinterpret<std::uint32_t>(), entity.Id);
}

int IndexOf(EntityBatch entities, Entity entity) {
    const int position = GetLowerBound(entities, entity);
    return position < entities.Length() && entities[position] == entity ? position : -1;
}

Slice<Entity> Sort(Slice<Entity> entities, Arena arena) {
    if (entities.Length() > 1) {
        Radix::Sort(entities.Reinterpret<std::uint32_t>(), arena);
    }
    return entities;
}

Slice<int> SortWithIndirection(Slice<Entity> entities, Arena arena) {
    std::array<Run, MostRunsToMerge> room;
    const auto runs = FindRuns(entities, room);
    if (runs.IsEmpty()) {
        return Radix::SortWithIndirection(entities.Reinterpret<std::uint32_t>(), arena);
    }
    const auto positions = arena.Take<int>(entities.Length());
    const auto scope = arena.EnterScope();
    MergeRuns(arena.TakeCopy(entities), runs, entities, positions);
    return positions;
}

Slice<Entity> Subtract(Slice<Entity> keys0, EntityBatch keys1) {
    int kept = 0;
    int i = 0;
    for (int j = 0; i < keys0.Length() && j < keys1.Length();) {
        const auto x = keys0[i].Id;
        const auto y = keys1[j].Id;
        keys0[kept].Id = x;
        kept += x < y;
        i += x <= y;
        j += x >= y;
    }
    keys0.Erase(kept, i - kept);
    return keys0.Take(keys0.Length() - (i - kept));
}

Slice<Entity> Intersect(Slice<Entity> keys0, EntityBatch keys1) {
    int kept = 0;
    for (int i = 0, j = 0; i < keys0.Length() && j < keys1.Length();) {
        const auto x = keys0[i].Id;
        const auto y = keys1[j].Id;
        keys0[kept].Id = x;
        kept += x == y;
        i += x <= y;
        j += x >= y;
    }
    return keys0.Take(kept);
}

Slice<Entity> Intersect(Slice<Entity> keys0, EntityBatch keys1, EntityBatch keys2) {
    int kept = 0;
    for (int i = 0, j = 0, k = 0; i < keys0.Length() && j < keys1.Length() && k < keys2.Length();) {
        const auto x = keys0[i].Id;
        const auto y = keys1[j].Id;
        const auto z = keys2[k].Id;
        keys0[kept].Id = x;
        // Unless all agree, exactly one run holds a smallest id whose successor in the cycle is larger.
        const bool all = x == y && y == z;
        kept += all;
        i += all || (x < y && x <= z);
        j += all || (y < z && y <= x);
        k += all || (z < x && z <= y);
    }
    return keys0.Take(kept);
}

Slice<Entity> Intersect(Slice<Entity> keys0, EntityBatch keys1, EntityBatch keys2, EntityBatch keys3) {
    int kept = 0;
    for (int i = 0, j = 0, k = 0, l = 0;
         i < keys0.Length() && j < keys1.Length() && k < keys2.Length() && l < keys3.Length();) {
        const auto x = keys0[i].Id;
        const auto y = keys1[j].Id;
        const auto z = keys2[k].Id;
        const auto u = keys3[l].Id;
        keys0[kept].Id = x;
        // Unless all agree, at least one run, and never two neighbours in the cycle, steps on.
        const bool all = x == y && y == z && z == u;
        kept += all;
        i += all || (x < y && x <= u);
        j += all || (y < z && y <= x);
        k += all || (z < u && z <= y);
        l += all || (u < x && u <= z);
    }
    return keys0.Take(kept);
}

void FillRange(Slice<int> slice, int origin, int step) {
    auto value = static_cast<unsigned>(origin);
    for (int& element : slice) {
        element = static_cast<int>(value);
        value += static_cast<unsigned>(step);
    }
}

}  // namespace Korvath::Ecs
