#include "engine/physics/physics_scene.h"

#include <glm/common.hpp>
#include <glm/ext/quaternion_common.hpp>

#include "engine/scene/scene_object.h"

namespace Korvath::Engine {
namespace {

constexpr float ContactGap = 1e-3f;
constexpr int MaxSweepSteps = 32;

bool IsOn(const Collider& collider, LayerMask layers) {
    return (static_cast<unsigned>(layers) >> collider.Owner().Layer() & 1) != 0;
}

/// From the nearest point of the box's core to `local`, a point in the box's space.
Vector3 Outward(const RoundedBox& box, Vector3 local) {
    return local - glm::clamp(local, -box.HalfSize, box.HalfSize);
}

Vector3 ToLocal(const RoundedBox& box, Vector3 point) {
    return glm::conjugate(box.Rotation) * (point - box.Center);
}

/// How far a sphere goes before it touches the box; nothing if it never does, or overlaps it at the start.
std::optional<float> Sweep(const RoundedBox& box, Ray path, float radius, float maxDistance) {
    const Ray local{ToLocal(box, path.Origin), glm::conjugate(box.Rotation) * path.Direction};
    // The gap to a convex shape is a convex function of the way gone, so Newton's method never steps past the contact.
    float distance = 0;
    for (int step = 0; step < MaxSweepSteps && distance <= maxDistance; ++step) {
        const auto outward = Outward(box, local.At(distance));
        const float length = glm::length(outward);
        const float gap = length - box.Radius - radius;
        if (gap <= (step == 0 ? 0 : ContactGap)) {
            return step == 0 ? std::nullopt : std::optional(distance);
        }
        const float approach = -glm::dot(outward, local.Direction) / length;
        if (!(approach > 0)) {
            break;
        }
        distance += gap / approach;
    }
    return std::nullopt;
}

}  // namespace

std::optional<RaycastHit> PhysicsScene::Raycast(Ray ray, float maxDistance, LayerMask layers) const {
    std::optional<RaycastHit> nearest;
    for (auto* collider : Collider::Running()) {
        const auto distance =
            IsOn(*collider, layers) ? Sweep(collider->WorldShape(), ray, 0, maxDistance) : std::nullopt;
        if (distance) {
            maxDistance = *distance;
            nearest = {collider, ray.At(*distance), *distance};
        }
    }
    return nearest;
}

bool PhysicsScene::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                              LayerMask layers) const {
    return std::ranges::any_of(Collider::Running(), [&](const Collider* collider) {
        return !collider->IsPickOnly && IsOn(*collider, layers) &&
               Sweep(collider->WorldShape(), {origin, direction}, radius, maxDistance);
    });
}

bool PhysicsScene::CheckSphere(Vector3 center, float radius, LayerMask layers) const {
    return std::ranges::any_of(Collider::Running(), [&](const Collider* collider) {
        if (collider->IsPickOnly || !IsOn(*collider, layers)) {
            return false;
        }
        const auto box = collider->WorldShape();
        return glm::length(Outward(box, ToLocal(box, center))) <= box.Radius + radius;
    });
}

const PhysicsScene& Physics() {
    return Runtime::Current().Get<PhysicsScene>();
}

std::optional<float> DistanceToHeight(Ray ray, float height) {
    return std::abs(ray.Direction.y) < 1e-6f ? std::nullopt : std::optional((height - ray.Origin.y) / ray.Direction.y);
}

}  // namespace Korvath::Engine
