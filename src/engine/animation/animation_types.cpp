/*
 * Registers the animation components, the timeline track and the activation clip under the names
 * by which data asks for them.
 */
#include "engine/animation/animation_types.h"

#include "engine/animation/animation.h"
#include "engine/animation/animator.h"
#include "engine/animation/timeline_player.h"

namespace Korvath::Engine {

void RegisterAnimationTypes() {
    auto& types = Types();
    types.Add<Animation>("Animation");
    types.Add<Animator>("Animator");
    types.Add<TimelinePlayer>("TimelinePlayer");
    types.Add<TimelineTrack>("TimelineTrack");
    types.Add<ActivationClip>("ActivationClip");
}

}  // namespace Korvath::Engine
