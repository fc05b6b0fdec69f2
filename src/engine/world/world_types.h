#pragma once

namespace Korvath::Engine {

/// Lets data name cameras, lighting, meshes, particles and visual effects.
void RegisterWorldTypes();

}  // namespace Korvath::Engine
