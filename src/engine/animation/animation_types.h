#pragma once

namespace Korvath::Engine {

/// Lets data name animations, animators and timelines.
void RegisterAnimationTypes();

}  // namespace Korvath::Engine
