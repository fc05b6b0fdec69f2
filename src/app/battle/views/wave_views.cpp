/*
 * Counts the living robots of the two teams by refreshing a filtered entity view and walking its
 * Team rows.
 */
#include "app/battle/views/wave_views.h"

#include "battle/robots/components.h"

namespace Korvath::App {

using Battle::Team;

TeamsView::TeamsView(Ecs::World& world) : _teamsView(world) {
    _teamsView.RequireTag<Battle::AliveTag>().Require<Team>();
}

TeamSizes TeamsView::GetTeamSizes() {
    _teamsView.Update();
    const auto teams = _teamsView.GetComponentsAccess<Team>();
    TeamSizes sizes;
    for (int i = 0; i < teams.Length(); ++i) {
        // A row of neither team adds to neither sum.
        sizes.Player += teams[i].Id == Team::PlayerTeam ? 1 : 0;
        sizes.Enemy += teams[i].Id == Team::EnemyTeam ? 1 : 0;
    }
    return sizes;
}

}  // namespace Korvath::App
