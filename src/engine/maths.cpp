#include "engine/maths.h"

#include <glm/gtc/quaternion.hpp>

namespace Korvath::Engine::Maths {
namespace {

float ToPositiveDegrees(float radians) {
    return std::fmod(radians * RadiansToDegrees + 360, 360.0f);
}

}  // namespace

Quaternion AngleAxis(float angle, Vector3 axis) {
    const auto unit = Normalized(axis);
    return unit == Vector3(0) ? NoRotation : glm::angleAxis(angle * DegreesToRadians, unit);
}

Quaternion Euler(Vector3 angles) {
    return AngleAxis(angles.y, Up) * AngleAxis(angles.x, Right) * AngleAxis(angles.z, Forward);
}

Vector3 EulerAngles(Quaternion rotation) {
    const auto right = rotation * Right;
    const auto forward = rotation * Forward;
    const float level = std::hypot(forward.x, forward.z);
    const float pitch = ToPositiveDegrees(std::atan2(-forward.y, level));
    // Straight up or down, yaw and roll are one turn: call it yaw.
    if (level < 1e-4f) {
        return {pitch, ToPositiveDegrees(std::atan2(-right.z, right.x)), 0};
    }
    return {pitch, ToPositiveDegrees(std::atan2(forward.x, forward.z)),
            ToPositiveDegrees(std::atan2(right.y, (rotation * Up).y))};
}

Quaternion LookRotation(Vector3 forward, Vector3 up) {
    const auto z = Normalized(forward);
    if (z == Vector3(0)) {
        return NoRotation;
    }
    auto x = Normalized(glm::cross(up, z));
    if (x == Vector3(0)) {
        x = Normalized(glm::cross(z, glm::cross(std::abs(z.x) < 0.9f ? Right : Forward, z)));
    }
    return glm::quat_cast(glm::mat3(x, glm::cross(z, x), z));
}

Quaternion Slerp(Quaternion from, Quaternion to, float t) {
    return glm::normalize(glm::slerp(from, to, Clamp01(t)));
}

float Angle(Quaternion from, Quaternion to) {
    return 2 * std::acos(std::min(std::abs(glm::dot(from, to)), 1.0f)) * RadiansToDegrees;
}

Quaternion RotateTowards(Quaternion from, Quaternion to, float maxAngle) {
    const float angle = Angle(from, to);
    return angle <= maxAngle ? to : Slerp(from, to, maxAngle / angle);
}

}  // namespace Korvath::Engine::Maths
