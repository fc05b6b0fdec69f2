#include "ecs/entity_manager.h"

#include <algorithm>
#include <array>

#include "platform/errors.h"

namespace Korvath::Ecs {

EntityManager::EntityManager() {
    // Index 0 is never handed out, and its generation is not that of `Entity::Invalid`.
    _generations.Push(255);
}

void EntityManager::Dispose() {
    _arena.Dispose();
    _freeIndices = {};
    _generations.Dispose();
}

void EntityManager::Create(Slice<Entity> entities, bool forceAscending) {
    const int reused =
        forceAscending ? 0 : std::clamp(_freeIndices.Length() - MinimumFreeIndices, 0, entities.Length());
    const auto fresh = entities.TakeLast(entities.Length() - reused);
    const int firstFresh = _generations.Length();
    if (fresh.Length() > EntityLayout::IndexCount - firstFresh) {
        throw InvalidOperationException("The world has run out of entity indices");
    }

    _generations.Append(fresh.Length()).ClearMemory();
    const auto generations = _generations.Slice();
    const auto indices = _freeIndices.Pop(reused);
    for (int i = 0; i < reused; ++i) {
        entities[i] = EntityLayout::Construct(indices[i], generations[indices[i]]);
    }
    for (int i = 0; i < fresh.Length(); ++i) {
        fresh[i] = EntityLayout::Construct(firstFresh + i, 0);
    }
}

void EntityManager::Reserve(int count) {
    _generations.Reserve(std::int64_t{count} + 1);
    _freeIndices.Reserve(count);
}

void EntityManager::Destroy(EntityBatch entities) {
    const auto scope = _arena.EnterScope();
    const auto generations = _generations.Slice();
    auto freed = _arena.CreateReducer<int>(entities.Length());
    for (const Entity entity : entities) {
        if (IsAliveIn(generations, entity)) {
            ++generations[entity.Index()];
            freed.Keep(true, entity.Index());
        }
    }
    _freeIndices.Push(freed.Values());
    _deathCount += freed.Count();
}

// The keys of a table are mostly neighbours, broken here and there where a dead entity and the newcomer on its index
// lie side by side. A block of neighbours reads its generations as one array, in a loop without an exit that runs
// several entities at a time; a block that turns out not to be one goes again entity by entity.
void EntityManager::IsAlive(EntityBatch entities, Slice<bool> filter) const {
    constexpr int Block = 16;
    const auto generations = _generations.Slice();
    int i = 0;
    for (; i + Block <= entities.Length(); i += Block) {
        const Entity* block = &entities[i];
        const int first = block[0].Index();
        // As far apart at the ends as a block of neighbours, which a look at two of them tells.
        if (first <= generations.Length() - Block && block[Block - 1].Index() - first == Block - 1) {
            const std::uint8_t* run = &generations[first];
            unsigned differences = 0;
            std::array<bool, Block> alive;
            for (int k = 0; k < Block; ++k) {
                differences |= static_cast<unsigned>(block[k].Index() - first - k);
                alive[k] = run[k] == EntityLayout::GetGeneration(block[k]);
            }
            if (differences == 0) {
                std::ranges::copy(alive, &filter[i]);
                continue;
            }
        }
        for (int k = 0; k < Block; ++k) {
            filter[i + k] = IsAliveIn(generations, block[k]);
        }
    }
    for (; i < entities.Length(); ++i) {
        filter[i] = IsAliveIn(generations, entities[i]);
    }
}

int EntityManager::CountAlive(EntityBatch entities) const {
    return static_cast<int>(std::ranges::count_if(entities, [this](Entity entity) { return IsAlive(entity); }));
}

}  // namespace Korvath::Ecs
