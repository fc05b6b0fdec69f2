#include "battle/damage/damage_dealer.h"

#include "ecs/world.h"

namespace Korvath::Battle {

void DamageDealer::Deal(Ecs::World& world, Entity victim, const DamageInfo& damage) {
    // Any entity may be hit, so the first victim brings room for as many as the world was given.
    if (const auto reserved = static_cast<std::size_t>(world.TableManager().ReservedRows());
        _victims.empty() && _victims.capacity() < reserved) {
        _victims.reserve(reserved);
        _damageBuffers.reserve(reserved);
    }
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
