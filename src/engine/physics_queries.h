#pragma once

#include "engine/maths.h"

namespace Korvath::Engine {

/// One bit per layer.
using LayerMask = int;

inline constexpr int IgnoreRaycastLayer = 2;
inline constexpr LayerMask AllLayers = ~0;
inline constexpr LayerMask DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);

/// What the simulation asks about the obstacles of an arena.
class IPhysicsQueries {
public:
    virtual ~IPhysicsQueries() = default;

    /// Whether a sphere that moves along the unit `direction` meets a collider. Colliders that it overlaps at the start
    /// do not count. `maxDistance` may be infinite. A zero or NaN direction meets nothing.
    [[nodiscard]] virtual bool SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                          LayerMask layers) const = 0;

    /// Whether a sphere overlaps a collider.
    [[nodiscard]] virtual bool CheckSphere(Vector3 center, float radius, LayerMask layers) const = 0;
};

}  // namespace Korvath::Engine
