/*
 * Empties the buffers of status effect, heal and damage events and drops the tags of started and
 * stopped abilities, so whatever shows them has to run earlier in the same frame.
 */
#include "app/battle/views/presentation_system.h"

#include "battle/abilities/components.h"
#include "battle/damage/components.h"
#include "battle/effects/components.h"

namespace Korvath::App {

void PresentationCleanUpSystem::Execute() {
    auto& world = World();
    world.ClearBuffers<Battle::StatusEffectRemoved>();
    world.ClearBuffers<Battle::StatusEffectAdded>();
    world.ClearBuffers<Battle::StatusEffectResisted>();
    world.ClearBuffers<Battle::AppliedHeal>();
    world.ClearBuffers<Battle::AppliedDamage>();
    world.ClearBuffers<Battle::DamageMissed>();
    world.DropTagTable<Battle::AbilityStartedTag>();
    world.DropTagTable<Battle::AbilityStoppedTag>();
}

}  // namespace Korvath::App
