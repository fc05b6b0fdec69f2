#include "ecs/entity_manager.h"

#include <algorithm>
#include <array>
#include <cstring>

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

namespace {

/// The entities that `IsAlive` looks at as one. Written as vectors, since the compiler turns the plain loops into
/// chains of early exits.
constexpr int AliveBlock = 16;
using IdLanes = std::uint32_t __attribute__((vector_size(4 * AliveBlock)));
using ByteLanes = std::uint8_t __attribute__((vector_size(AliveBlock)));

/// If the block's indexes are `first`, `first` + 1, ..., whose generations start at `generations`, writes whether each
/// entity is alive and returns true; else returns false and writes nothing.
bool TestNeighbours(const Entity* block, int first, const std::uint8_t* generations, bool* alive) {
    constexpr IdLanes Steps = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    IdLanes ids;
    std::memcpy(&ids, block, sizeof ids);
    const IdLanes differences = (ids >> 8) ^ (Steps + static_cast<std::uint32_t>(first));
    std::array<std::uint64_t, sizeof(IdLanes) / 8> words;
    std::memcpy(words.data(), &differences, sizeof words);
    if ((words[0] | words[1] | words[2] | words[3] | words[4] | words[5] | words[6] | words[7]) != 0) {
        return false;
    }
    ByteLanes expected;
    std::memcpy(&expected, generations, sizeof expected);
    const auto same = static_cast<ByteLanes>(__builtin_convertvector(ids, ByteLanes) == expected) & 1;
    std::memcpy(alive, &same, sizeof same);
    return true;
}

}  // namespace

// The keys of a table are mostly neighbours, broken here and there where a dead entity and the newcomer on its index
// lie side by side: a block of neighbours reads its generations as one array, any other goes entity by entity.
void EntityManager::IsAlive(EntityBatch entities, Slice<bool> filter) const {
    const auto generations = _generations.Slice();
    int i = 0;
    for (; i + AliveBlock <= entities.Length(); i += AliveBlock) {
        const Entity* block = &entities[i];
        const int first = block[0].Index();
        // As far apart at the ends as neighbours, which two loads tell.
        if (first <= generations.Length() - AliveBlock && block[AliveBlock - 1].Index() - first == AliveBlock - 1 &&
            TestNeighbours(block, first, &generations[first], &filter[i])) {
            continue;
        }
        for (int k = 0; k < AliveBlock; ++k) {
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
