/*
 * Enters the world types in the type table under the names by which data refers to them. Existing
 * data depends on these strings, so a renamed class should keep its old one.
 */
#include "engine/world/world_types.h"

#include "engine/world/camera.h"
#include "engine/world/lighting.h"
#include "engine/world/mesh_renderer.h"
#include "engine/world/shader_variant_collection.h"
#include "engine/world/visual_effect.h"

namespace Korvath::Engine {

void RegisterWorldTypes() {
    auto& types = Types();
    types.Add<Camera>("Camera");
    types.Add<VirtualCamera>("VirtualCamera");
    types.Add<Lighting>("Lighting");
    types.Add<Mesh>("Mesh");
    types.Add<MeshRenderer>("MeshRenderer");
    types.Add<ParticleSystem>("ParticleSystem");
    types.Add<ShaderVariantCollection>("ShaderVariantCollection");
    types.Add<VisualEffect>("VisualEffect");
}

}  // namespace Korvath::Engine
