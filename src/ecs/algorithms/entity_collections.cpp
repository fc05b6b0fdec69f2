#include "ecs/algorithms/entity_collections.h"

#include <algorithm>
#include <array>

#include "ecs/algorithms/radix.h"

namespace Korvath::Ecs {
namespace {

/// What is left of an ascending stretch of a batch.
using Run = BatchRun;

/// A batch of recycled entities is a few ascending runs, which merge much faster than anything sorts.
constexpr int MostRunsToMerge = 8;

/// The first position from `start` on whose entity is below the one before it, or the length.
int FindDescent(EntityBatch entities, int start) {
    constexpr int Block = 256;
    for (; start < entities.Length(); start += Block) {
        const int end = std::min(start + Block, entities.Length());
        bool found = false;
        for (int i = start; i < end; ++i) {
            found |= entities[i].Id < entities[i - 1].Id;
        }
        if (found) {
            while (entities[start].Id >= entities[start - 1].Id) {
                ++start;
            }
            return start;
        }
    }
    return entities.Length();
}

/// The runs of a batch, or none if they do not fit the room. One walk, which ends as soon as the room is full.
Slice<Run> FindRuns(EntityBatch entities, Slice<Run> room) {
    int count = 0;
    for (int start = 0; start < entities.Length(); start = room[count++].End) {
        if (count == room.Length()) {
            return {};
        }
        room[count] = {start, FindDescent(entities, start + 1)};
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

Slice<Entity> Sort(Slice<Entity> entities, Arena arena) {
    if (entities.Length() > 1) {
        Radix::Sort(entities.Reinterpret<std::uint32_t>(), arena);
    }
    return entities;
}

SortedEntities SortCopy(EntityBatch entities, Arena arena) {
    if (entities.Length() < 2) {
        return {entities, {}};
    }
    std::array<Run, MostRunsToMerge> room;
    const auto runs = FindRuns(entities, room);
    if (runs.Length() == 1) {
        return {entities, {}};
    }
    if (runs.IsEmpty()) {
        const auto copy = arena.TakeCopy(entities);
        return {copy, Radix::SortWithIndirection(copy.Reinterpret<std::uint32_t>(), arena)};
    }
    const auto sorted = arena.Take<Entity>(entities.Length());
    const auto positions = arena.Take<int>(entities.Length());
    MergeRuns(entities, runs, sorted, positions);
    return {sorted, positions};
}

namespace {

/// Whether two ascending stretches of a batch name one id, looking only where their ids overlap.
bool ShareAnId(EntityBatch entities, const BatchRun& lower, const BatchRun& upper) {
    const EntityBatch first(entities, lower.Start, lower.End - lower.Start);
    const EntityBatch second(entities, upper.Start, upper.End - upper.Start);
    if (first.Last().Id < second[0].Id) {
        return false;
    }
    for (int i = GetLowerBound(first, second[0]), j = 0; i < first.Length() && j < second.Length();) {
        const auto x = first[i].Id;
        const auto y = second[j].Id;
        if (x == y) {
            return true;
        }
        i += x < y;
        j += y < x;
    }
    return false;
}

}  // namespace

Slice<BatchRun> FindAscendingRuns(EntityBatch entities, Slice<BatchRun> room) {
    const auto runs = FindRuns(entities, room);
    std::ranges::sort(runs, {}, [entities](const BatchRun& run) { return entities[run.Start].Id; });
    return runs;
}

bool AreSeparate(EntityBatch entities, Slice<const BatchRun> runs) {
    for (int k = 0; k < runs.Length(); ++k) {
        for (int l = k + 1; l < runs.Length(); ++l) {
            if (ShareAnId(entities, runs[k], runs[l])) {
                return false;
            }
        }
    }
    return true;
}

std::int64_t CountKeysMovedAgain(EntityBatch keys, EntityBatch entities, Slice<const BatchRun> runs) {
    std::int64_t moved = 0;
    for (int r = 1; r < runs.Length(); ++r) {
        const Entity lowest = entities[runs[r].Start];
        moved += keys.Length() - GetLowerBound(keys, lowest);
        for (int q = 0; q < r; ++q) {
            const EntityBatch earlier(entities, runs[q].Start, runs[q].End - runs[q].Start);
            moved += earlier.Length() - GetLowerBound(earlier, lowest);
        }
    }
    return moved;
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

namespace {

/// How much longer than the shortest run every other must be before its entities are looked up rather than walked to.
constexpr int SearchedRunRatio = 4;

/// The intersection of several runs by looking each entity of the shortest up in the others, each search starting
/// where the last one ended. Against a walk, which steps over every key of every run, it pays when that run is much
/// shorter than the rest, as a tag of a robot or two is beside the tables of every robot. Writes into the first run,
/// which it may read as well, and returns that part of it; -1 for `shortest` means that no run is short enough.
template <std::size_t Count>
Slice<Entity> IntersectBySearch(Slice<Entity> keys0, const std::array<EntityBatch, Count>& runs, int shortest) {
    std::array<int, Count> positions{};
    int kept = 0;
    for (int e = 0; e < runs[shortest].Length(); ++e) {
        const Entity entity = runs[shortest][e];
        bool inAll = true;
        for (std::size_t r = 0; r < Count; ++r) {
            if (static_cast<int>(r) == shortest) {
                continue;
            }
            const EntityBatch rest(runs[r], positions[r], runs[r].Length() - positions[r]);
            positions[r] += GetLowerBound(rest, entity);
            if (positions[r] == runs[r].Length()) {
                return keys0.Take(kept);
            }
            inAll &= runs[r][positions[r]] == entity;
        }
        if (inAll) {
            keys0[kept++] = entity;
            for (std::size_t r = 0; r < Count; ++r) {
                positions[r] += static_cast<int>(r) != shortest;
            }
        }
    }
    return keys0.Take(kept);
}

/// The run to look the others up from, or -1 if none is short enough.
template <std::size_t Count>
int FindSearchedRun(const std::array<EntityBatch, Count>& runs) {
    int shortest = 0;
    for (std::size_t r = 1; r < Count; ++r) {
        shortest = runs[r].Length() < runs[shortest].Length() ? static_cast<int>(r) : shortest;
    }
    for (std::size_t r = 0; r < Count; ++r) {
        if (static_cast<int>(r) != shortest &&
            runs[r].Length() < SearchedRunRatio * std::max(runs[shortest].Length(), 1)) {
            return -1;
        }
    }
    return shortest;
}

}  // namespace

Slice<Entity> Intersect(Slice<Entity> keys0, EntityBatch keys1) {
    const std::array<EntityBatch, 2> runs = {keys0, keys1};
    if (const int shortest = FindSearchedRun(runs); shortest >= 0) {
        return IntersectBySearch(keys0, runs, shortest);
    }
    int kept = 0;
    for (int i = 0, j = 0; i < keys0.Length() && j < keys1.Length();) {
        // Long stretches agree, as the tables of one kind of entity mostly do: those go as one block.
        const int same = CountSame(&keys0[i], &keys1[j], std::min(keys0.Length() - i, keys1.Length() - j));
        if (same > 1) {
            if (kept != i) {
                NativeMemory::MemoryUtility::MemMove(&keys0[kept], &keys0[i], std::int64_t{same} * sizeof(Entity));
            }
            kept += same;
            i += same;
            j += same;
            continue;
        }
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
    const std::array<EntityBatch, 3> runs = {keys0, keys1, keys2};
    if (const int shortest = FindSearchedRun(runs); shortest >= 0) {
        return IntersectBySearch(keys0, runs, shortest);
    }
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
    const std::array<EntityBatch, 4> runs = {keys0, keys1, keys2, keys3};
    if (const int shortest = FindSearchedRun(runs); shortest >= 0) {
        return IntersectBySearch(keys0, runs, shortest);
    }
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

int CountSame(const Entity* keys0, const Entity* keys1, int most) {
    // A block at a time without an exit, so that it runs several entities at once; then one at a time.
    constexpr int Block = 16;
    int same = 0;
    for (; same + Block <= most; same += Block) {
        std::uint32_t differences = 0;
        for (int k = 0; k < Block; ++k) {
            differences |= keys0[same + k].Id ^ keys1[same + k].Id;
        }
        if (differences != 0) {
            break;
        }
    }
    while (same < most && keys0[same] == keys1[same]) {
        ++same;
    }
    return same;
}

void FillRange(Slice<int> slice, int origin, int step) {
    auto value = static_cast<unsigned>(origin);
    for (int& element : slice) {
        element = static_cast<int>(value);
        value += static_cast<unsigned>(step);
    }
}

}  // namespace Korvath::Ecs
