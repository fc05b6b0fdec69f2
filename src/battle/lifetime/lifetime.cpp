/*
 * Keeps a count of holders on an entity and tags entities that last one wave, which the cleanup
 * view destroys in one batch.
 */
#include "battle/lifetime/lifetime.h"

#include "ecs/world.h"

namespace Korvath::Battle {
namespace {

void AddReferences(Ecs::World& world, Entity entity, int count) {
    // A missing component reads as a count of 0, so a first increase writes 1, and a decrease
    // without one writes -1, which `RefDependentSystem` also treats as abandoned.
    world.AddComponent(entity, RefDependent{world.GetComponentOrDefault<RefDependent>(entity).RefCounter + count});
}

}  // namespace

void RefDependent::IncreaseRefCounter(Ecs::World& world, Entity entity) {
    AddReferences(world, entity, 1);
}

void RefDependent::DecreaseRefCounter(Ecs::World& world, Entity entity) {
    AddReferences(world, entity, -1);
}

Entity WorldExtensions::CreateOneWaveEntity(Ecs::World& world) {
    const auto entity = world.CreateEntity();
    world.AddTag<OneWaveLifeTag>(entity);
    return entity;
}

WaveCleanupView::WaveCleanupView(Ecs::World& world) : _world(world), _cleanupView(world) {
    _cleanupView.RequireTag<OneWaveLifeTag>();
}

void WaveCleanupView::CleanUpWorld() {
    _cleanupView.Update();
    _world.DestroyEntities(_cleanupView.Entities());
}

}  // namespace Korvath::Battle
