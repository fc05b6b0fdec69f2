/*
 * Creates a system's group once, at initialization, then processes it only while it has entities;
 * helpers pick out the living and provide arena room for choices.
 */
#include "battle/battle_system.h"

#include "battle/robots/components.h"

namespace Korvath::Battle {

Ecs::Group& BattleSystem::CreateAliveRobotsGroup() {
    return CreateGroup().RequireTag<AliveTag>();
}

NativeMemory::Reducer<Entity> BattleSystem::ChooseAmong(const Ecs::Group& group) const {
    return Arena().CreateReducer<Entity>(group.Length());
}

void GroupSystem::Initialize() {
    _group = &Select();
}

void GroupSystem::Execute() {
    if (_group->Length() > 0) {
        Process(*_group);
    }
}

}  // namespace Korvath::Battle
