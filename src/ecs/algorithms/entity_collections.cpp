#include "ecs/algorithms/entity_collections.h"

#include "ecs/algorithms/radix.h"

namespace Korvath::Ecs {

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
    return Radix::SortWithIndirection(entities.Reinterpret<std::uint32_t>(), arena);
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

void FillRange(Slice<int> slice, int origin, int step) {
    auto value = static_cast<unsigned>(origin);
    for (int& element : slice) {
        element = static_cast<int>(value);
        value += static_cast<unsigned>(step);
    }
}

}  // namespace Korvath::Ecs
