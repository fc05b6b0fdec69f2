/*
 * Builds the triangles of a mesh from simple parts. `LevelsOf` turns a part into a stack of
 * outlines, from bottom to top or from the rim inwards; `PartBuilder` joins neighbouring outlines
 * with triangles, caps the solid shapes and appends the result to the mesh's vertices. The
 * outlines of one part need equally many points in the same clockwise order, since the skin pairs
 * them by index. `Mesh::Build` measures the bounds last, over the finished vertices.
 */
#include "engine/world/mesh.h"

#include <glm/common.hpp>

#include "engine/scene/field.h"

namespace Korvath::Engine {
namespace {

constexpr int MaxSides = 96;

/// A closed outline in the x-z plane, clockwise from above, at one height of a part.
struct Level {
    std::vector<Vector2> Outline;
    float Height;
    /// Rings shade from the outer colour to the inner one; everything else from its bottom to its top.
    float Shade;
};

std::vector<Vector2> Ellipse(Vector2 size, int sides) {
    std::vector<Vector2> outline;
    for (int side = 0; side < sides; ++side) {
        // The half step turns a flat side, not a corner, towards +z, so four sides give an upright
        // rectangle rather than a diamond.
        const float angle = (static_cast<float>(side) + 0.5f) * 2 * Maths::Pi / static_cast<float>(sides);
        outline.push_back(Vector2(std::sin(angle), std::cos(angle)) * size * 0.5f);
    }
    return outline;
}

std::vector<Vector2> Rectangle(Vector2 size, float cutCorner) {
    const auto [x, z] = std::pair(size.x / 2, size.y / 2);
    if (cutCorner <= 0) {
        return {{x, z}, {x, -z}, {-x, -z}, {-x, z}};
    }
    // Cuts meet at most in the middle of a side. Points that then coincide yield empty triangles,
    // which `AddTriangle` drops.
    const float cut = std::min({cutCorner, x, z});
    return {{x - cut, z},  {x, z - cut},  {x, cut - z},  {x - cut, -z},
            {cut - x, -z}, {-x, cut - z}, {-x, z - cut}, {cut - x, z}};
}

/// Every shape is a stack of outlines with a skin between them.
std::vector<Level> LevelsOf(const MeshPart& part) {
    const Vector2 footprint(part.Size.x, part.Size.z);
    const float top = part.Size.y / 2;
    // At most half the footprint or a quarter of the height, so a unit cube allows 0.25. The inner
    // `max` keeps the upper bound from falling below 0, as `std::clamp` requires.
    const float bevel = std::clamp(part.Bevel, 0.0f, std::max(std::min({footprint.x, footprint.y, top}), 0.0f) / 2);
    const auto outline = [&](float inset) {
        const auto size = footprint - 2 * inset;
        return part.Form == Shape::Box || part.Form == Shape::Quad ? Rectangle(size, bevel) : Ellipse(size, part.Sides);
    };

    switch (part.Form) {
        case Shape::Quad: return {{outline(0), 0, 1}};
        case Shape::Disc:
        case Shape::Ring: {
            const float inner = part.Form == Shape::Ring ? part.Inner : 0;
            // For a disc the inner outline shrinks to the centre, which makes the skin a fan.
            return {{outline(0), 0, 0}, {Ellipse(footprint * inner, part.Sides), 0, 1}};
        }
        case Shape::Sphere: {
            std::vector<Level> levels;
            const int rings = std::max(part.Sides / 2, 2);
            for (int ring = 0; ring <= rings; ++ring) {
                const float shade = static_cast<float>(ring) / static_cast<float>(rings);
                // In floats the sine of pi is not quite 0; the exact 0 closes the pole to one
                // point.
                const float width = ring == rings ? 0 : std::sin(shade * Maths::Pi);
                levels.push_back({Ellipse(footprint * width, part.Sides), -top * std::cos(shade * Maths::Pi), shade});
            }
            return levels;
        }
        case Shape::Box:
        case Shape::Cylinder: break;
    }
    if (bevel > 0) {
        return {{outline(0), -top, 0}, {outline(0), top - bevel, 1}, {outline(bevel), top, 1}};
    }
    return {{outline(0), -top, 0}, {outline(0), top, 1}};
}

class PartBuilder {
public:
    PartBuilder(const MeshPart& part, std::vector<MeshVertex>& vertices)
        : _part(part), _rotation(Maths::Euler(part.Rotation)), _vertices(vertices) {}

    void Build() {
        const auto levels = LevelsOf(_part);
        const auto count = levels.front().Outline.size();
        for (std::size_t level = 1; level < levels.size(); ++level) {
            const auto& lower = levels[level - 1];
            const auto& upper = levels[level];
            for (std::size_t i = 0, next = 1; i < count; ++i, next = (i + 1) % count) {
                AddTriangle(Corner(lower, i), Corner(lower, next), Corner(upper, next));
                AddTriangle(Corner(lower, i), Corner(upper, next), Corner(upper, i));
            }
        }

        const bool isSolid = _part.Form == Shape::Box || _part.Form == Shape::Cylinder;
        // Fans from corner 0 close the ends, the lower one with two corners swapped so that it
        // faces down. A box without a bevel gets 8 + 2 + 2 triangles.
        for (std::size_t i = 2; i < count && (isSolid || _part.Form == Shape::Quad); ++i) {
            AddTriangle(Corner(levels.back(), 0), Corner(levels.back(), i - 1), Corner(levels.back(), i));
            if (isSolid) {
                AddTriangle(Corner(levels.front(), 0), Corner(levels.front(), i), Corner(levels.front(), i - 1));
            }
        }
    }

private:
    [[nodiscard]] MeshVertex Corner(const Level& level, std::size_t index) const {
        // 0 at the bottom and 1 at the top. A flat shape lies at height 0, so with a positive
        // `Size.y` it takes half of the taper and lean.
        const float rise = _part.Size.y > 0 ? level.Height / _part.Size.y + 0.5f : 0;
        const auto flat = level.Outline[index] * Maths::Lerp(Vector2(1), _part.Taper, rise) + _part.Lean * rise;
        return {.Position = _part.Position + _rotation * Vector3(flat.x, level.Height, flat.y),
                .Tint = Maths::Lerp(_part.LowerTint.value_or(_part.Tint), _part.Tint, level.Shade),
                .Glow = _part.Glow};
    }

    void AddTriangle(MeshVertex a, MeshVertex b, MeshVertex c) {
        const auto normal = Maths::Normalized(glm::cross(b.Position - a.Position, c.Position - a.Position));
        // No normal means no area, as where a sphere's skin closes at a pole.
        if (normal == Vector3(0)) {
            return;
        }
        a.Normal = b.Normal = c.Normal = normal;
        _vertices.insert(_vertices.end(), {a, b, c});
        if (_part.IsMirrored) {
            // Mirrored at the mesh's x = 0, not at the part's centre. Swapping b and c restores
            // the clockwise order that negating x reverses.
            for (auto vertex : {a, c, b}) {
                vertex.Position.x = -vertex.Position.x;
                vertex.Normal.x = -vertex.Normal.x;
                _vertices.push_back(vertex);
            }
        }
    }

    const MeshPart& _part;
    Quaternion _rotation;
    std::vector<MeshVertex>& _vertices;
};

}  // namespace

void MeshPart::Read(Field& data) {
    data.Read("shape", Form);
    data.Read("size", Size);
    data.Read("at", Position);
    data.Read("rotation", Rotation);
    data.Read("taper", Taper);
    data.Read("lean", Lean);
    data.Read("bevel", Bevel);
    data.Read("inner", Inner);
    data.Read("sides", Sides);
    data.Read("color", Tint);
    data.Read("color2", LowerTint);
    data.Read("glow", Glow);
    data.Read("mirror", IsMirrored);
    if (Sides < 3 || Sides > MaxSides) {
        // The message repeats the value of `MaxSides`, so both must change together.
        data.Fail("a round shape has 3 to 96 sides");
    }
}

Mesh::Mesh(std::span<const MeshPart> parts) {
    Build(parts);
}

void Mesh::Read(Field& data) {
    std::vector<MeshPart> parts;
    data.Require("parts", parts);
    Build(parts);
}

void Mesh::Build(std::span<const MeshPart> parts) {
    for (const auto& part : parts) {
        PartBuilder(part, _vertices).Build();
    }
    // Starting at a vertex rather than at zero keeps the origin out of the bounds of a mesh that
    // lies away from it.
    _min = _max = _vertices.empty() ? Vector3(0) : _vertices.front().Position;
    for (const auto& vertex : _vertices) {
        _min = glm::min(_min, vertex.Position);
        _max = glm::max(_max, vertex.Position);
    }
}

}  // namespace Korvath::Engine
