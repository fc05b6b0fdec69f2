/*
 * Turns a camera's pose and field of view into matrices, screen points and rays, and steers the
 * camera after the virtual one of the highest priority. The projection and the point conversions
 * share `HalfExtent`, so they agree for the same aspect. On start and on each animate call the
 * camera takes the pose of its target, or a blend towards it.
 */
#include "engine/world/camera.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/application.h"
#include "engine/scene/field.h"

namespace Korvath::Engine {
namespace {

constexpr float DesignAspect = 16.0f / 9;

template <typename T>
T* HighestPriority() {
    T* best = nullptr;
    for (auto* candidate : T::Running()) {
        // `>=` lets the later entry of the roster win a tie.
        best = !best || candidate->Priority >= best->Priority ? candidate : best;
    }
    return best;
}

float ScreenAspect() {
    return App().ScreenSize.x / std::max(App().ScreenSize.y, 1.0f);
}

}  // namespace

void VirtualCamera::Read(Field& data) {
    data.Read("priority", Priority);
    data.Read("fieldOfView", FieldOfView);
}

Camera* Camera::Main() {
    return HighestPriority<Camera>();
}

void Camera::Read(Field& data) {
    data.Read("priority", Priority);
    data.Read("fieldOfView", FieldOfView);
    data.Read("near", NearPlane);
    data.Read("far", FarPlane);
    data.Read("blendTime", BlendTime);
}

glm::mat4 Camera::ViewMatrix() const {
    const auto inverse = glm::conjugate(Owner().Rotation());
    auto view = glm::mat4_cast(inverse);
    view[3] = Vector4(inverse * -Owner().Position(), 1);
    return view;
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    const auto extent = HalfExtent(aspect);
    const float depth = FarPlane - NearPlane;
    // The 1 copies z into w for the perspective division; depth becomes -1 at `NearPlane` and 1 at
    // `FarPlane`.
    return {Vector4(1 / extent.x, 0, 0, 0), Vector4(0, 1 / extent.y, 0, 0),
            Vector4(0, 0, (FarPlane + NearPlane) / depth, 1), Vector4(0, 0, -2 * FarPlane * NearPlane / depth, 0)};
}

Vector3 Camera::WorldToViewportPoint(Vector3 point) const {
    const auto local = glm::conjugate(Owner().Rotation()) * (point - Owner().Position());
    if (local.z == 0) {
        return Vector3(0);
    }
    // Behind the camera z is negative, which flips x and y, so they name a visible place only
    // while z is positive.
    return {Vector2(local) / (HalfExtent(ScreenAspect()) * local.z) * 0.5f + 0.5f, local.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 point) const {
    return WorldToViewportPoint(point) * Vector3(App().ScreenSize, 1);
}

Ray Camera::ScreenPointToRay(Vector2 pixel) const {
    const Vector3 local((pixel / App().ScreenSize * 2.0f - 1.0f) * HalfExtent(ScreenAspect()), 1);
    return {Owner().Position(), glm::normalize(Owner().Rotation() * local)};
}

void Camera::FollowVirtualCamera() {
    auto* target = HighestPriority<VirtualCamera>();
    if (!target) {
        return;
    }
    if (target != _followed.Get()) {
        _followed = target;
        // Starting from the present pose avoids a jump when the target changes in the middle of a
        // blend. The first target is taken at once, with `_blend` at 1.
        _blendFrom = {Owner().Position(), Owner().Rotation(), FieldOfView};
        _blend = std::exchange(_hasFollowed, true) ? 0 : 1;
    }
    _blend = BlendTime > 0 ? Maths::Clamp01(_blend + Time().UnscaledDeltaTime() / BlendTime) : 1;
    // Starts and ends gently: 0.25 becomes about 0.16, and 0.5 stays.
    const float eased = _blend * _blend * (3 - 2 * _blend);
    Owner().SetPosition(Maths::Lerp(_blendFrom.Position, target->Owner().Position(), eased));
    Owner().SetRotation(Maths::Slerp(_blendFrom.Rotation, target->Owner().Rotation(), eased));
    FieldOfView = Maths::Lerp(_blendFrom.FieldOfView, target->FieldOfView, eased);
}

Vector2 Camera::HalfExtent(float aspect) const {
    // At 4:3 the factor is 4/3, which gives the same width as 16:9.
    const float height = std::tan(FieldOfView * Maths::DegreesToRadians / 2) * std::max(1.0f, DesignAspect / aspect);
    return {height * aspect, height};
}

}  // namespace Korvath::Engine
