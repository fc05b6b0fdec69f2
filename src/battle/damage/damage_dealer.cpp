#include "battle/damage/damage_dealer.h"

#include "ecs/world.h"

namespace Korvath::Battle {

void DamageDealer::Deal(Ecs::World& world, Entity victim, const DamageInfo& damage) {
    const auto place = std::ranges::lower_bound(_victims, victim);
    const auto index = place - _victims.begin();
    if (place == _victims.end() || *place != victim) {
        _damageBuffers.insert(_damageBuffers.begin() + index, world.RequireBuffer<DamageInfo>(victim));
        _victims.insert(place, victim);
    }
    _damageBuffers[index].Push(damage);
}

void DamageDealer::TagVictims(Ecs::World& world) {
    world.AddTags<DamagedTag>(_victims, true);
    _victims.clear();
    _damageBuffers.clear();
}

}  // namespace Korvath::Battle
