#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/ext/quaternion_float.hpp>
#include <glm/ext/vector_float2.hpp>
#include <glm/ext/vector_float3.hpp>
#include <glm/ext/vector_float4.hpp>
#include <glm/geometric.hpp>

// Space is left-handed: x right, y up, z forward. A yaw of +90 degrees turns +z to +x. Angles are in degrees.
namespace Korvath::Engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector4 = glm::vec4;
using Quaternion = glm::quat;

static_assert(sizeof(Vector3) == 12 && std::is_trivially_copyable_v<Vector3>);

struct Color {
    float R = 0;
    float G = 0;
    float B = 0;
    float A = 1;

    bool operator==(const Color&) const = default;
};

/// An axis-aligned rectangle; `Min` is its lower left corner.
struct Rect {
    Vector2 Min{};
    Vector2 Size{};

    [[nodiscard]] Vector2 Max() const { return Min + Size; }
    [[nodiscard]] Vector2 Center() const { return Min + Size * 0.5f; }
    [[nodiscard]] bool Contains(Vector2 point) const {
        return point.x >= Min.x && point.y >= Min.y && point.x < Max().x && point.y < Max().y;
    }
    bool operator==(const Rect&) const = default;
};

struct Ray {
    Vector3 Origin{};
    /// Of length 1.
    Vector3 Direction{0, 0, 1};

    [[nodiscard]] Vector3 At(float distance) const { return Origin + Direction * distance; }
};

namespace Maths {

inline constexpr float Pi = std::numbers::pi_v<float>;
inline constexpr float DegreesToRadians = Pi / 180;
inline constexpr float RadiansToDegrees = 180 / Pi;

inline constexpr Vector3 Right{1, 0, 0};
inline constexpr Vector3 Up{0, 1, 0};
inline constexpr Vector3 Forward{0, 0, 1};
inline constexpr Quaternion NoRotation{1, 0, 0, 0};

/// NaN gives 0.
[[nodiscard]] constexpr float Clamp01(float value) {
    return value > 0 ? std::min(value, 1.0f) : 0;
}

/// For numbers and vectors; `t` is clamped to [0, 1].
template <typename T>
[[nodiscard]] constexpr T Lerp(T from, T to, float t) {
    return from + (to - from) * Clamp01(t);
}

[[nodiscard]] constexpr Color Lerp(Color from, Color to, float t) {
    return {Lerp(from.R, to.R, t), Lerp(from.G, to.G, t), Lerp(from.B, to.B, t), Lerp(from.A, to.A, t)};
}

/// Where `value` lies between the ends, clamped to [0, 1]; 0 when they are equal.
[[nodiscard]] constexpr float InverseLerp(float from, float to, float value) {
    return from == to ? 0 : Clamp01((value - from) / (to - from));
}

[[nodiscard]] inline float MoveTowards(float from, float to, float maxStep) {
    return std::abs(to - from) <= maxStep ? to : from + std::copysign(maxStep, to - from);
}

template <glm::length_t N>
[[nodiscard]] float LengthSquared(glm::vec<N, float> vector) {
    return glm::dot(vector, vector);
}

/// Zero for a vector too short to have a direction.
template <glm::length_t N>
[[nodiscard]] glm::vec<N, float> Normalized(glm::vec<N, float> vector) {
    const float length = glm::length(vector);
    return length > 1e-5f ? vector / length : glm::vec<N, float>(0);
}

/// The shortest turn from one angle to another, in [-180, 180].
[[nodiscard]] inline float DeltaAngle(float from, float to) {
    return std::remainder(to - from, 360.0f);
}

[[nodiscard]] Quaternion AngleAxis(float angle, Vector3 axis);
/// Rolls about z, then pitches about x, then yaws about y.
[[nodiscard]] Quaternion Euler(Vector3 angles);
/// The inverse of `Euler`, each angle in [0, 360).
[[nodiscard]] Vector3 EulerAngles(Quaternion rotation);
/// Turns +z to `forward`; no rotation when that is zero.
[[nodiscard]] Quaternion LookRotation(Vector3 forward, Vector3 up = Up);
/// Along the shorter arc; `t` is clamped to [0, 1].
[[nodiscard]] Quaternion Slerp(Quaternion from, Quaternion to, float t);
[[nodiscard]] float Angle(Quaternion from, Quaternion to);
[[nodiscard]] Quaternion RotateTowards(Quaternion from, Quaternion to, float maxAngle);

}  // namespace Maths
}  // namespace Korvath::Engine
