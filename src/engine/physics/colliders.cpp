#include "engine/physics/colliders.h"

#include <glm/common.hpp>

#include "engine/scene/field.h"
#include "engine/scene/scene_object.h"

namespace Korvath::Engine {

void Collider::Read(Field& data) {
    data.Read("center", Center);
    data.Read("pickOnly", IsPickOnly);
}

RoundedBox Collider::WorldShape() const {
    const auto [halfSize, radius] = Extent(glm::abs(Owner().Scale()));
    return {Owner().TransformPoint(Center), Owner().Rotation(), glm::abs(halfSize), radius};
}

void BoxCollider::Read(Field& data) {
    Collider::Read(data);
    data.ReadShort("size", Size);
}

std::pair<Vector3, float> BoxCollider::Extent(Vector3 scale) const {
    return {Size * scale * 0.5f, 0};
}

void SphereCollider::Read(Field& data) {
    Collider::Read(data);
    data.ReadShort("radius", Radius);
}

std::pair<Vector3, float> SphereCollider::Extent(Vector3 scale) const {
    return {Vector3(0), Radius * std::max({scale.x, scale.y, scale.z})};
}

void CapsuleCollider::Read(Field& data) {
    Collider::Read(data);
    data.Read("radius", Radius);
    data.Read("height", Height);
}

std::pair<Vector3, float> CapsuleCollider::Extent(Vector3 scale) const {
    const float radius = Radius * std::max(scale.x, scale.z);
    return {{0, std::max(Height * scale.y / 2 - radius, 0.0f), 0}, radius};
}

void RegisterPhysicsTypes() {
    Types().Add<BoxCollider>("BoxCollider");
    Types().Add<SphereCollider>("SphereCollider");
    Types().Add<CapsuleCollider>("CapsuleCollider");
}

}  // namespace Korvath::Engine
