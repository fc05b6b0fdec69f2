/*
 * Reads a mesh renderer from data; its mesh is shared with the original if there is one, else
 * built from inline parts, else read as "mesh".
 */
#include "engine/world/mesh_renderer.h"

#include "engine/scene/field.h"

namespace Korvath::Engine {

void MeshRenderer::Read(Field& data) {
    if (const auto* original = static_cast<const MeshRenderer*>(data.Original())) {
        Shown = original->Shown;
    } else if (std::vector<MeshPart> parts; data.ReadShort("parts", parts)) {
        Shown = std::make_shared<Mesh>(parts);
    } else {
        data.Read("mesh", Shown);
    }
    data.Read("tint", Tint);
    data.Read("emission", Emission);
    data.Read("blend", Blending);
    data.Read("shadow", CastsShadow);
}

}  // namespace Korvath::Engine
