#pragma once

#include "engine/scene/roster.h"
#include "engine/scene/scene_object.h"

namespace Korvath::Engine {

/// A place to look from. The running one of the highest priority, the newest among equals, draws the camera to it.
class VirtualCamera final : public Rostered<VirtualCamera> {
public:
    int Priority = 10;
    float FieldOfView = 40;

    void Read(Field& data) override;
};

/// Looks along its object's forward axis and fills the screen.
class Camera final : public Rostered<Camera> {
public:
    /// The running camera of the highest priority, the newest among equals; null when there is none.
    [[nodiscard]] static Camera* Main();

    int Priority = 0;
    /// Vertical, in degrees. On a screen narrower than 16:9 it widens, so that the sides are not cut off.
    float FieldOfView = 40;
    float NearPlane = 5;
    float FarPlane = 3000;
    /// Seconds of real time that the way from one virtual camera to the next takes.
    float BlendTime = 1;

    void Read(Field& data) override;

    /// World to camera space, where the camera looks along +z.
    [[nodiscard]] glm::mat4 ViewMatrix() const;
    /// Camera space to clip space, with depth from -1 to 1.
    [[nodiscard]] glm::mat4 ProjectionMatrix(float aspect) const;

    /// x and y run from 0 to 1, from the screen's lower left; z is the distance in front of the camera.
    [[nodiscard]] Vector3 WorldToViewportPoint(Vector3 point) const;
    /// The same with x and y in pixels.
    [[nodiscard]] Vector3 WorldToScreenPoint(Vector3 point) const;
    [[nodiscard]] Ray ScreenPointToRay(Vector2 pixel) const;

private:
    void OnStarted() override { FollowVirtualCamera(); }
    void OnAnimate() override { FollowVirtualCamera(); }
    void FollowVirtualCamera();
    /// Half the size of the view at distance 1.
    [[nodiscard]] Vector2 HalfExtent(float aspect) const;

    struct Pose {
        Vector3 Position;
        Quaternion Rotation;
        float FieldOfView;
    };

    Ref<VirtualCamera> _followed;
    Pose _blendFrom{};
    float _blend = 1;
    bool _hasFollowed = false;
};

}  // namespace Korvath::Engine
