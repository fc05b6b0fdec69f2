#pragma once

#include <limits>
#include <optional>

#include "engine/physics/colliders.h"
#include "engine/physics_queries.h"

namespace Korvath::Engine {

struct RaycastHit {
    Collider* Target;
    Vector3 Point;
    float Distance;
};

/// Answers queries about the running colliders of all scenes.
class PhysicsScene final : public IPhysicsQueries {
public:
    /// The nearest collider that the ray enters, pick-only ones included.
    [[nodiscard]] std::optional<RaycastHit> Raycast(Ray ray, float maxDistance = std::numeric_limits<float>::infinity(),
                                                    LayerMask layers = DefaultRaycastLayers) const;

    [[nodiscard]] bool SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                                  LayerMask layers) const override;
    [[nodiscard]] bool CheckSphere(Vector3 center, float radius, LayerMask layers) const override;
};

/// The physics of the running engine.
[[nodiscard]] const PhysicsScene& Physics();

/// How far along the ray the horizontal plane at `height` lies: negative behind its origin, nothing when parallel.
[[nodiscard]] std::optional<float> DistanceToHeight(Ray ray, float height);

}  // namespace Korvath::Engine
