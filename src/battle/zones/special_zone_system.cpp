/*
 * Walks two groups, zones in the outer loop and robots in the inner one, and passes on the pairs
 * that match by team and distance; applying the effects is left to `StatusEffects`.
 */
#include "battle/zones/special_zone_system.h"

#include "battle/effects/status_effects.h"
#include "battle/lifetime/lifetime.h"
#include "battle/robots/components.h"
#include "battle/zones/components.h"

namespace Korvath::Battle {

namespace {

bool AppliesTo(const SpecialZone& zone, Team team) {
    switch (zone.AppliesTo) {
        case SpecialZoneAppliesTo::Allies: return team.Id == zone.TeamId;
        case SpecialZoneAppliesTo::Enemies: return team.Id != zone.TeamId;
        default: return true;
    }
}

}  // namespace

Ecs::Group& SpecialZoneSystem::Select() {
    // `Process` reads this second group through the pointer, so `Select` must have run before it.
    _robots = &CreateAliveRobotsGroup().Require<Team, Position, Radius>();
    return CreateGroup()
        .RequireTag<ActiveTag>()
        .Require<SpecialZone, Position, Radius>()
        .RequireBuffer<SpecialZoneEffectList>();
}

void SpecialZoneSystem::Process(Ecs::Group& group) {
    const auto zones = group.GetComponents<SpecialZone>();
    const auto centers = group.GetComponents<Position>();
    const auto zoneRadii = group.GetComponents<Radius>();
    const auto teams = _robots->GetComponents<Team>();
    const auto positions = _robots->GetComponents<Position>();
    const auto radii = _robots->GetComponents<Radius>();
    for (int z = 0; z < group.Length(); ++z) {
        for (int r = 0; r < _robots->Length(); ++r) {
            // Two round shapes touch when their centers are no further apart than the sum of the
            // radii. Squares are compared to avoid a root: radii 3 and 1 give 16, and a squared
            // distance of 16 still counts.
            const float reach = zoneRadii[z].Value + radii[r].Value;
            if (AppliesTo(zones[z], teams[r]) &&
                DistanceSquared(centers[z].Value, positions[r].Value) <= reach * reach) {
                StatusEffects::AddStatusEffectsFromZone(World(), _robots->Entities()[r], group.Entities()[z]);
            }
        }
    }
}

}  // namespace Korvath::Battle
