#pragma once

#include "ecs/entity.h"
#include "native_memory/arena.h"

// Operations on runs of entities. All but the sorts need ascending runs; an id may repeat.

namespace Korvath::Ecs {

using NativeMemory::Arena;

namespace BinarySearch {

/// The first position whose element is not below `value`, or the length. The number of halvings depends on the length
/// alone and each one is a conditional move, so no branch waits on the data: with small keys looked up at random, a
/// search that branches mispredicts about half its steps.
template <typename T>
[[nodiscard]] int GetLowerBound(Slice<T> array, const std::type_identity_t<T>& value) {
    const T* const first = array.GetPointer();
    const T* base = first;
    int length = array.Length();
    if (length == 0) {
        return 0;
    }
    while (length > 1) {
        const int half = length / 2;
        base = __builtin_unpredictable(base[half] < value) ? base + half : base;
        length -= half;
    }
    return static_cast<int>(base - first) + static_cast<int>(*base < value);
}

}  // namespace BinarySearch

[[nodiscard]] inline int GetLowerBound(EntityBatch entities, Entity entity) {
    return BinarySearch::GetLowerBound(entities.Reinterpret<std::uint32_t>(), entity.Id);
}

/// The position of the entity, or -1.
[[nodiscard]] inline int IndexOf(EntityBatch entities, Entity entity) {
    const int position = GetLowerBound(entities, entity);
    return position < entities.Length() && entities[position] == entity ? position : -1;
}

/// Sorts in place and returns its argument.
Slice<Entity> Sort(Slice<Entity> entities, Arena arena);

/// Sorts in place and returns, in arena memory, the position that each entity had before.
Slice<int> SortWithIndirection(Slice<Entity> entities, Arena arena);

/// A batch in ascending order. `Order` gives each entity's place in the batch it was sorted from, or is empty if none
/// moved.
struct SortedEntities {
    EntityBatch Entities;
    Slice<const int> Order;
};

/// Sorts a copy in arena memory, or takes the batch itself if it already ascends.
SortedEntities SortCopy(EntityBatch entities, Arena arena);

/// A stretch of a batch, from `Start` up to but not including `End`.
struct BatchRun {
    int Start = 0;
    int End = 0;
};

/// The ascending stretches of a batch, lowest first, if they fit the room; else none.
Slice<BatchRun> FindAscendingRuns(EntityBatch entities, Slice<BatchRun> room);
/// Whether no two of the runs, lowest first, name the same id. Written one after another, such runs give a table what
/// the whole batch sorted would.
[[nodiscard]] bool AreSeparate(EntityBatch entities, Slice<const BatchRun> runs);

/// How many more keys writing such runs one after another into `keys` moves than one merge of the whole batch would:
/// each run after the first moves again every key, and every entity of the runs before it, from its lowest id on.
[[nodiscard]] std::int64_t CountKeysMovedAgain(EntityBatch keys, EntityBatch entities, Slice<const BatchRun> runs);

/// These overwrite `keys0` and return the part of it that holds the result.
[[nodiscard]] Slice<Entity> Subtract(Slice<Entity> keys0, EntityBatch keys1);
/// The intersections walk all their runs at once. If any run is empty, `keys0` is left as it was.
[[nodiscard]] Slice<Entity> Intersect(Slice<Entity> keys0, EntityBatch keys1);
[[nodiscard]] Slice<Entity> Intersect(Slice<Entity> keys0, EntityBatch keys1, EntityBatch keys2);
[[nodiscard]] Slice<Entity> Intersect(Slice<Entity> keys0, EntityBatch keys1, EntityBatch keys2, EntityBatch keys3);

/// How many entities from the start the two runs have in common, up to `most`.
[[nodiscard]] int CountSame(const Entity* keys0, const Entity* keys1, int most);

/// origin, origin + step, ...
void FillRange(Slice<int> slice, int origin, int step);

}  // namespace Korvath::Ecs
