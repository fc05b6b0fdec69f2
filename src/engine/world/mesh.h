#pragma once

#include <optional>
#include <span>

#include "engine/scene/assets.h"
#include "platform/enum_names.h"

namespace Korvath::Engine {

/// Each fills a unit cube about its centre. `Quad`, `Disc` and `Ring` lie flat and face up.
KORVATH_ENUM(Shape, Box, Cylinder, Sphere, Quad, Disc, Ring);

/// One primitive of a mesh; docs/world.md explains the fields.
struct MeshPart {
    Shape Form = Shape::Box;
    Vector3 Size{1};
    Vector3 Position{0};
    Vector3 Rotation{0};
    Vector2 Taper{1};
    Vector2 Lean{0};
    float Bevel = 0;
    float Inner = 0.8f;
    int Sides = 10;
    Color Tint{1, 1, 1};
    std::optional<Color> LowerTint;
    float Glow = 0;
    bool IsMirrored = false;

    void Read(Field& data);
};

struct MeshVertex {
    Vector3 Position;
    Vector3 Normal;
    Color Tint;
    /// From 0 (lit) to 1 (shows its colour whatever the light).
    float Glow;
};

/// Triangles made of primitives. It never changes once it is read, so a renderer may keep it on the GPU.
class Mesh final : public Asset {
public:
    Mesh() = default;
    explicit Mesh(std::span<const MeshPart> parts);

    void Read(Field& data) override;

    /// Three for each triangle, clockwise as seen from its front.
    [[nodiscard]] const std::vector<MeshVertex>& Vertices() const { return _vertices; }
    [[nodiscard]] Vector3 Min() const { return _min; }
    [[nodiscard]] Vector3 Max() const { return _max; }

private:
    void Build(std::span<const MeshPart> parts);

    std::vector<MeshVertex> _vertices;
    Vector3 _min{0};
    Vector3 _max{0};
};

}  // namespace Korvath::Engine
