/*
 * Ends things by time or by count. Two systems share one countdown and differ in what they do with
 * the entities it returns: one takes a tag away, the other destroys them. The third keeps no time
 * and destroys entities by their reference count.
 */
#include "battle/lifetime/lifetime_systems.h"

#include "battle/lifetime/lifetime.h"

namespace Korvath::Battle {

namespace {

/// Returns the entities whose time is up.
template <typename Timer>
EntityBatch CountDown(Ecs::Group& group, float timeDelta, NativeMemory::Reducer<Entity> expired) {
    const auto timers = group.GetComponentsAccess<Timer>();
    for (int i = 0; i < group.Length(); ++i) {
        timers[i].RemainingTime -= timeDelta;
        // With 0.05 left and a step of 0.1 the timer goes to -0.05 and expires in this same step;
        // exactly 0 expires too.
        expired.Keep(timers[i].RemainingTime <= 0, group.Entities()[i]);
    }
    return expired.Values();
}

}  // namespace

Ecs::Group& TimeToActSystem::Select() {
    // Requiring the tag stops the timer once the tag is gone, so an expired entity is not handled
    // again in every step.
    return CreateGroup().Require<TimeToAct>().RequireTag<ActiveTag>();
}

void TimeToActSystem::Process(Ecs::Group& group) {
    World().RemoveTagComponents<ActiveTag>(CountDown<TimeToAct>(group, TimeDelta(), ChooseAmong(group)));
}

Ecs::Group& TimeToLiveSystem::Select() {
    return CreateGroup().Require<TimeToLive>();
}

void TimeToLiveSystem::Process(Ecs::Group& group) {
    World().DestroyEntities(CountDown<TimeToLive>(group, TimeDelta(), ChooseAmong(group)));
}

Ecs::Group& RefDependentSystem::Select() {
    return CreateGroup().Require<RefDependent>();
}

void RefDependentSystem::Process(Ecs::Group& group) {
    const auto references = group.GetComponentsAccess<RefDependent>();
    auto abandoned = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        // A record still at its default of 0 counts as abandoned, so a new holder must be counted
        // before this system runs.
        abandoned.Keep(references[i].RefCounter < 1, group.Entities()[i]);
    }
    World().DestroyEntities(abandoned.Values());
}

}  // namespace Korvath::Battle
