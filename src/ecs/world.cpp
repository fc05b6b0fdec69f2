/*
 * Tears a world down once and builds single-entity creation and component reads on its entity and
 * table managers.
 */
#include "ecs/world.h"

namespace Korvath::Ecs {

void World::Dispose() {
    if (_isDisposed) {
        return;
    }
    _viewArena.Dispose();
    _loops.Dispose();
    _tables.Dispose();
    _entities.Dispose();
    _isDisposed = true;
}

Entity World::CreateEntity() {
    Entity entity;
    CreateEntities(AsSlice(entity));
    return entity;
}

bool World::TryGetComponent(ComponentInfo& info, Entity entity, void* component) {
    // A destroyed entity's row may still await its sweep, so liveness decides first.
    if (!IsAlive(entity)) {
        NativeMemory::MemoryUtility::MemClear(component, info.Layout.Size);
        return false;
    }
    return _tables.TryGetRow(info, entity, component);
}

}  // namespace Korvath::Ecs
