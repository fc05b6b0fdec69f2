#pragma once

#include "ecs/algorithms/index_queue.h"
#include "ecs/entity.h"
#include "native_memory/arena.h"

namespace Korvath::Ecs {

/// Hands out entities and knows which are alive. It knows nothing of their components.
class EntityManager {
public:
    EntityManager();

    /// Frees the memory. Nothing but another `Dispose` may follow.
    void Dispose();

    /// Fills the slice. Freed indexes come back oldest first, so the batch ascends only with `forceAscending`, which
    /// takes new ones. Throws `InvalidOperationException` when the 24 bits of indexes run out.
    void Create(Slice<Entity> entities, bool forceAscending = false);
    /// Room for this many entities ever made and as many freed, so that a world that stays within it allocates nothing
    /// as it creates and destroys them.
    void Reserve(int count);
    /// Dead and repeated entities are ignored.
    void Destroy(EntityBatch entities);

    [[nodiscard]] bool IsAlive(Entity entity) const { return IsAliveIn(_generations, entity); }
    void IsAlive(EntityBatch entities, Slice<bool> filter) const;
    [[nodiscard]] int CountAlive(EntityBatch entities) const;

    /// How many entities have died so far. While it stands still, whoever was alive still is.
    [[nodiscard]] std::int64_t DeathCount() const { return _deathCount; }

private:
    /// An index rests until this many more were freed after it, so that its generation wraps slowly.
    static constexpr int MinimumFreeIndices = 5;

    static bool IsAliveIn(Slice<const std::uint8_t> generations, Entity entity) {
        const auto [index, generation] = EntityLayout::Deconstruct(entity);
        return index < generations.Length() && generations[index] == generation;
    }

    NativeMemory::OwnedArena _arena;
    IndexQueue _freeIndices;
    NativeMemory::FixedVector<std::uint8_t> _generations;
    std::int64_t _deathCount = 0;
};

}  // namespace Korvath::Ecs
