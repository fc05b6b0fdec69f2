/*
 * Counts down the status effects of living robots in place: those that still last are packed to
 * the front of the list, and EndEffect undoes the rest.
 */
#include "battle/effects/duration_system.h"

#include "battle/effects/status_effects.h"
#include "battle/lifetime/lifetime.h"

namespace Korvath::Battle {

namespace {

// Gives up the item's reference to its holder, removes the component, records the removal and
// lowers the kind's counter that TryAdd had raised.
void EndEffect(Ecs::World& world, Entity robot, const StatusEffectItem& item, StatusEffectsStats& stats) {
    if (item.EffectHolder.IsValid()) {
        RefDependent::DecreaseRefCounter(world, item.EffectHolder);
    }
    world.RemoveComponent(item.EffectType, robot);
    world.RequireBuffer<StatusEffectRemoved>(robot).Push({item.EffectType});
    --StatusEffects::CounterOf(stats, StatusEffects::GetEffectTraits(world, item.EffectType));
}

}  // namespace

void EffectsDurationSystem::Initialize() {
    _group = &CreateAliveRobotsGroup().RequireBuffer<StatusEffectItem>().Require<StatusEffectsStats>();
}

void EffectsDurationSystem::Execute() {
    const auto buffers = _group->GetBuffers<StatusEffectItem>();
    const auto stats = _group->GetComponentsAccess<StatusEffectsStats>();
    Ecs::WorldLock lock(World());
    for (int i = 0; i < _group->Length(); ++i) {
        const auto items = buffers[i].Items();
        int lasting = 0;
        for (auto& item : items) {
            item.RemainingTime -= TimeDelta();
            if (item.RemainingTime > 0) {
                // The write place never passes the read place, so no unread item is lost. Times of
                // 3, 0 and 5 leave 3 and 5, and a length of 2.
                items[lasting++] = item;
            } else {
                EndEffect(World(), _group->Entities()[i], item, stats[i]);
            }
        }
        buffers[i].Resize(lasting);
    }
    lock.Release();
}

}  // namespace Korvath::Battle
