#pragma once

#include "engine/scene/fadeable.h"
#include "engine/scene/roster.h"
#include "engine/world/mesh.h"

namespace Korvath::Engine {

KORVATH_ENUM(Blend, Opaque, Alpha, Additive);

/// Shows a mesh at its object.
class MeshRenderer final : public Rostered<MeshRenderer>, public IFadeable {
public:
    /// Shared between the copies of a template; may be null.
    std::shared_ptr<const Mesh> Shown;
    /// Multiplies the mesh's colours.
    Color Tint{1, 1, 1};
    /// Added after lighting.
    Color Emission{0, 0, 0};
    Blend Blending = Blend::Opaque;
    /// Only opaque meshes do.
    bool CastsShadow = true;

    void Read(Field& data) override;
    void SetOpacity(float opacity) override { Tint.A = opacity; }
};

}  // namespace Korvath::Engine
