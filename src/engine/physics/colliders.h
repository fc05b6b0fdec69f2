#pragma once

#include "engine/maths.h"
#include "engine/scene/roster.h"

namespace Korvath::Engine {

/// A box grown by a radius, in world space. A sphere and a capsule are such a box without volume.
struct RoundedBox {
    Vector3 Center;
    Quaternion Rotation;
    Vector3 HalfSize;
    float Radius;
};

/// A shape that physics queries find, on its object's layer.
class Collider : public Rostered<Collider> {
public:
    Vector3 Center{0};
    /// Only pointer rays find it. Whatever moves with the frames must be so, or the battle would depend on their rate.
    bool IsPickOnly = false;

    void Read(Field& data) override;
    [[nodiscard]] RoundedBox WorldShape() const;

private:
    /// Half the size and the radius at the given scale.
    [[nodiscard]] virtual std::pair<Vector3, float> Extent(Vector3 scale) const = 0;
};

class BoxCollider final : public Collider {
public:
    Vector3 Size{1};

    void Read(Field& data) override;

private:
    [[nodiscard]] std::pair<Vector3, float> Extent(Vector3 scale) const override;
};

class SphereCollider final : public Collider {
public:
    float Radius = 0.5f;

    void Read(Field& data) override;

private:
    [[nodiscard]] std::pair<Vector3, float> Extent(Vector3 scale) const override;
};

/// Stands along its object's y axis.
class CapsuleCollider final : public Collider {
public:
    float Radius = 0.5f;
    /// From tip to tip.
    float Height = 2;

    void Read(Field& data) override;

private:
    [[nodiscard]] std::pair<Vector3, float> Extent(Vector3 scale) const override;
};

/// Lets data name the colliders.
void RegisterPhysicsTypes();

}  // namespace Korvath::Engine
