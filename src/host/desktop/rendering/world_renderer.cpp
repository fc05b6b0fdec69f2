/*
 * Draws one WorldView as a chain of passes that lean on each other's depth and stencil. Sort first
 * culls the models, finds or uploads their meshes and fills three lists: solids, translucents and
 * shadow casters. The solids then write depth and mark the stencil, shadows fall on those marks,
 * and translucent meshes and billboards test against that depth without writing it. The lists
 * point into the view and into the mesh cache, so they hold only for the Draw that filled them.
 * The bound surface needs a depth and a stencil buffer.
 */
#include "host/desktop/rendering/world_renderer.h"

#include <glm/matrix.hpp>

#include "host/desktop/rendering/world_shaders.h"

namespace Korvath::Desktop {
namespace {

using namespace Engine;

/// What reaches no higher belongs to the ground, and casts no shadow.
constexpr float GroundHeight = 0.5f;
constexpr Vector3 ShadowColor{0.01f, 0.02f, 0.06f};

Vector3 Rgb(Color color) {
    return {color.R, color.G, color.B};
}

/// Slopes and offsets that turn depth and height into amounts of fog.
Vector4 FogLines(const WorldView& view) {
    // With fog from 20 to 60 the slope is 0.025 and the offset -0.5, so a depth of 40 gets 0.5.
    // The lower bound avoids dividing by zero when start and end meet.
    const float byDepth = 1 / std::max(view.Light.FogEnd - view.Light.FogStart, 0.001f);
    // Ground fog is nothing at height `x` and full `y` below it: with (2, 4), height 0 gets 0.5. A
    // `y` of zero or less turns it off.
    const float byHeight = view.GroundFog.y > 0 ? -1 / view.GroundFog.y : 0;
    return {byDepth, byHeight, -view.Light.FogStart * byDepth, -view.GroundFog.x * byHeight};
}

/// An upright box in the world.
struct Box {
    Vector3 Center;
    // The reach from the centre along each axis, not the full size.
    Vector3 Half;
};

// Turns the mesh's box with the model and encloses the result in an upright one. Adding the axes'
// absolute values finds the furthest reach of any corner: a cube of half size 1, turned by 45
// degrees about y, reaches 1.41 along x and z.
Box BoundsOf(const WorldView::Model& model) {
    const auto& mesh = *model.Shown;
    const auto half = (mesh.Max() - mesh.Min()) / 2.0f;
    const auto& axes = model.ToWorld;
    return {axes * Vector4(mesh.Min() + half, 1),
            glm::abs(axes[0]) * half.x + glm::abs(axes[1]) * half.y + glm::abs(axes[2]) * half.z};
}

// Slides the box along the sunlight to height 0 and widens it by the slide across its own height.
// With a sun direction of (1, -2, 0), a centre at (0, 3, 0) goes to (1.5, 0, 0), and a half width
// of 1 becomes 1.5. The direction's y must not be zero.
Box ShadowOf(const Box& box, Vector3 sunDirection) {
    const auto slant = sunDirection / sunDirection.y;
    return {box.Center - slant * box.Center.y, box.Half + glm::abs(slant) * box.Half.y};
}

// The rows of the matrix give the six planes of the view, and a box is out once its nearest corner
// lies beyond one of them. A centre 2 outside with a reach of 3 stays in. A box near a corner of
// the view may pass without being visible, which costs time but loses nothing. The negated test
// also turns away NaN.
bool IsInView(const Box& box, const glm::mat4& toClip) {
    const auto rows = glm::transpose(toClip);
    for (int side = 0; side < 6; ++side) {
        const auto plane = rows[3] + rows[side / 2] * (side % 2 ? 1.0f : -1.0f);
        if (!(glm::dot(plane, Vector4(box.Center, 1)) + glm::dot(glm::abs(Vector3(plane)), box.Half) >= 0)) {
            return false;
        }
    }
    return true;
}

// A mirroring transform reverses the winding of its triangles, so culling would otherwise remove
// their visible sides.
void SetFrontFace(const glm::mat4& toWorld) {
    glFrontFace(glm::determinant(glm::mat3(toWorld)) < 0 ? GL_CCW : GL_CW);
}

/// Triangles share their equal vertices, which halves the work of a software renderer.
template <typename Vertex>
void UploadShared(Gl::Geometry& geometry, const std::vector<Vertex>& corners) {
    // The keys view the bytes of `corners`, which therefore must stay unchanged until the loop
    // ends. Two triangles that form a quad turn 6 corners into 4 vertices and 6 indices. Vertices
    // must have no padding, whose stray bytes would keep equal ones apart.
    std::unordered_map<std::string_view, std::uint32_t> known;
    std::vector<Vertex> vertices;
    std::vector<std::uint32_t> indices;
    for (const auto& corner : corners) {
        const auto [entry, isNew] = known.try_emplace({reinterpret_cast<const char*>(&corner), sizeof corner},
                                                      static_cast<std::uint32_t>(vertices.size()));
        if (isNew) {
            vertices.push_back(corner);
        }
        indices.push_back(entry->second);
    }
    geometry.Upload<Vertex>(vertices, indices, GL_STATIC_DRAW);
}

}  // namespace

// `Source` is a weak pointer, so that the cache does not keep a mesh alive.
WorldRenderer::StoredMesh::StoredMesh(const std::shared_ptr<const Mesh>& mesh) : Source(mesh) {
    static_assert(sizeof(MeshVertex) == 11 * sizeof(float));
    UploadShared(Surface, mesh->Vertices());

    // Positions alone merge further than whole vertices: a cube with a normal per face has 24
    // vertices in its surface, but 8 in its silhouette.
    std::vector<Vector3> positions;
    std::ranges::transform(mesh->Vertices(), std::back_inserter(positions), &MeshVertex::Position);
    UploadShared(Silhouette, positions);
}

WorldRenderer::WorldRenderer()
    : _meshProgram(WorldShaders::MeshVertex, WorldShaders::MeshFragment),
      _shadowProgram(WorldShaders::ShadowVertex, WorldShaders::ShadowFragment),
      _skyProgram(WorldShaders::SkyVertex, WorldShaders::SkyFragment),
      _billboardProgram(WorldShaders::BillboardVertex, WorldShaders::BillboardFragment) {}

void WorldRenderer::Draw(const WorldView& view) {
    Sort(view);
    // Clearing obeys the depth mask, which the previous frame left off; without this, the old
    // depth would remain.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (view.HasSky) {
        // The sky is drawn in place of clearing the colour, as it shows wherever nothing else is.
        glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        // With the test off no depth is written either, so the sky stays behind everything.
        glDisable(GL_DEPTH_TEST);
        DrawSky(view);
    } else {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Solid pixels are marked, for shadows fall only where there is ground.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    DrawMeshes(view, _solids);

    // Everything from here on is see-through: it is hidden by solids but must not hide what is
    // drawn after it.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    DrawShadows(view);
    // Otherwise the translucent passes would appear only on solid pixels that no shadow has
    // touched.
    glDisable(GL_STENCIL_TEST);
    DrawMeshes(view, _translucents);
    DrawBillboards(view);
}

std::vector<std::string> WorldRenderer::WarmUp(const std::vector<std::string>& programs) {
    // Each program with the blending and tests of the passes that use it.
    const std::tuple<std::string_view, const Gl::Program*, bool, bool, bool> passes[] = {
        {"world/mesh", &_meshProgram, false, true, true},
        {"world/mesh", &_meshProgram, true, false, true},
        {"world/shadow", &_shadowProgram, true, true, true},
        {"world/sky", &_skyProgram, false, false, false},
        {"world/billboard", &_billboardProgram, true, false, true}};
    std::vector<std::string> unknown;
    glEnable(GL_DEPTH_TEST);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(0);
    for (const auto& name : programs) {
        bool isKnown = false;
        // The search goes on after a match, as one name can stand for several passes: "world/mesh"
        // is run both solid and blended.
        for (const auto& [passName, program, blends, usesStencil, usesDepth] : passes) {
            if (passName == name) {
                isKnown = true;
                blends ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
                usesStencil ? glEnable(GL_STENCIL_TEST) : glDisable(GL_STENCIL_TEST);
                usesDepth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
                program->Use();
                // All three corners at the one point of the unset attributes: nothing is drawn.
                glDrawArrays(GL_TRIANGLES, 0, 3);
            }
        }
        if (!isKnown) {
            unknown.push_back(name);
        }
    }
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    return unknown;
}

void WorldRenderer::Sort(const WorldView& view) {
    // This comes before any lookup: the keys are addresses, and a new mesh may sit where a dead
    // one was and would be given its geometry.
    std::erase_if(_meshes, [](const auto& entry) { return entry.second.Source.expired(); });
    _solids.clear();
    _translucents.clear();
    _shadowCasters.clear();

    for (const auto& model : view.Models) {
        const auto bounds = BoundsOf(model);
        // A tint with alpha below 1 makes even an opaque model translucent.
        const bool isSolid = model.Blending == Blend::Opaque && model.Tint.A >= 1;
        // Uploads a mesh when it is first met, even out of view. Later insertions do not move the
        // map's elements, so the pointers kept in items stay valid.
        const auto& stored = _meshes.try_emplace(model.Shown.get(), model.Shown).first->second;
        // By its far side, so that a floor comes after what stands on it and is not shaded where it is hidden.
        const Item item{&model, &stored,
                        glm::distance(view.Eye, bounds.Center) + (isSolid ? glm::length(bounds.Half) : 0)};

        if (IsInView(bounds, view.ToClip)) {
            (isSolid ? _solids : _translucents).push_back(item);
        }
        // Tested apart from the model's own visibility, for something out of view can throw its
        // shadow into it.
        if (view.HasShadows && isSolid && model.CastsShadow && bounds.Center.y + bounds.Half.y > GroundHeight &&
            IsInView(ShadowOf(bounds, view.Light.SunDirection), view.ToClip)) {
            _shadowCasters.push_back(item);
        }
    }
    // Solids go from near to far, so that the depth test rejects hidden pixels early. Translucents
    // go from far to near, as blending needs what lies behind to be there first.
    std::ranges::sort(_solids, std::less(), &Item::Distance);
    std::ranges::sort(_translucents, std::greater(), &Item::Distance);
}

void WorldRenderer::DrawMeshes(const WorldView& view, const std::vector<Item>& items) {
    const auto& light = view.Light;
    const auto& program = _meshProgram;
    glEnable(GL_CULL_FACE);
    program.Use();
    program.Set("toClip", view.ToClip);
    program.Set("eye", view.Eye);
    program.Set("toSun", -light.SunDirection);
    program.Set("sun", Rgb(light.Sun));
    program.Set("skyLight", Rgb(light.SkyLight));
    program.Set("groundLight", Rgb(light.GroundLight));
    program.Set("rim", Rgb(light.Rim));
    program.Set("fogLines", FogLines(view));

    for (const auto& item : items) {
        const auto& model = *item.Model;
        program.Set("toWorld", model.ToWorld);
        // The inverse transpose keeps normals upright on their surfaces under uneven scaling. It
        // needs a transform that can be inverted, so no axis may be scaled to zero.
        program.Set("normalToWorld", glm::mat4(glm::transpose(glm::inverse(glm::mat3(model.ToWorld)))));
        program.Set("tint", Vector4(Rgb(model.Tint), std::min(model.Tint.A, 1.0f)));
        program.Set("emission", Rgb(model.Emission));
        // Additive models fade to black with no alpha, so in thick fog they add nothing instead of
        // painting the fog's colour twice.
        program.Set("fog", model.Blending == Blend::Additive ? Vector4(0) : Vector4(Rgb(light.Fog), 1));
        SetFrontFace(model.ToWorld);
        item.Stored->Surface.Draw();
    }
}

void WorldRenderer::DrawShadows(const WorldView& view) {
    // Only on what the solids marked, and each pixel once.
    glStencilFunc(GL_EQUAL, 1, 0xFF);
    // The first shadow lifts a pixel's mark from 1 to 2, so a second one fails the test and
    // overlaps grow no darker.
    glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
    _shadowProgram.Use();
    _shadowProgram.Set("toClip", view.ToClip);
    _shadowProgram.Set("toSun", -view.Light.SunDirection);
    _shadowProgram.Set("fogLines", FogLines(view));
    // Strength scales colour and alpha together, which keeps the shade premultiplied.
    _shadowProgram.Set("shade", Vector4(ShadowColor, 1) * view.Light.ShadowStrength);
    for (const auto& item : _shadowCasters) {
        _shadowProgram.Set("toWorld", item.Model->ToWorld);
        SetFrontFace(item.Model->ToWorld);
        item.Stored->Silhouette.Draw();
    }
}

void WorldRenderer::DrawSky(const WorldView& view) {
    glDisable(GL_CULL_FACE);
    _skyProgram.Use();
    _skyProgram.Set("top", Rgb(view.Light.SkyTop));
    _skyProgram.Set("bottom", Rgb(view.Light.SkyBottom));
    glBindVertexArray(0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    Gl::CountDraw(2);
}

void WorldRenderer::DrawBillboards(const WorldView& view) {
    // Smoke goes from back to front. Light adds up in any order, and goes last.
    _billboardOrder.clear();
    for (const auto& billboard : view.Billboards) {
        if (IsInView({billboard.Center, glm::abs(billboard.HalfX) + glm::abs(billboard.HalfY)}, view.ToClip)) {
            _billboardOrder.push_back(&billboard);
        }
    }
    // The smoke now fills the front, and `lights` begins at the first additive billboard, so only
    // the part before it is sorted.
    const auto lights = std::ranges::partition(_billboardOrder, std::not_fn(&Billboard::IsAdditive));
    std::ranges::sort(_billboardOrder.begin(), lights.begin(), std::greater(),
                      [&](const Billboard* billboard) { return Maths::LengthSquared(billboard->Center - view.Eye); });

    _billboardVertices.clear();
    _billboardIndices.clear();
    for (const auto* billboard : _billboardOrder) {
        const auto first = static_cast<std::uint32_t>(_billboardVertices.size());
        // The flag becomes an alpha of 1 or 0. At a tint alpha of 0.5, smoke covers half of what
        // is behind it, while light adds half its colour and covers nothing.
        const auto paint = Vector4(Rgb(billboard->Tint), !billboard->IsAdditive) * billboard->Tint.A;
        for (const auto corner : {Vector2(-1, -1), Vector2(1, -1), Vector2(1, 1), Vector2(-1, 1)}) {
            _billboardVertices.push_back({billboard->Center + billboard->HalfX * corner.x + billboard->HalfY * corner.y,
                                          {corner, static_cast<int>(billboard->Look)},
                                          paint});
        }
        // Each billboard has four vertices of its own, so the third uses 8, 9, 10 and 8, 10, 11.
        // One call draws them all, in the order just sorted.
        _billboardIndices.insert(_billboardIndices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }

    glDisable(GL_CULL_FACE);
    _billboardProgram.Use();
    _billboardProgram.Set("toClip", view.ToClip);
    _billboards.Upload<BillboardVertex>(_billboardVertices, _billboardIndices, GL_STREAM_DRAW);
    _billboards.Draw();
}

}  // namespace Korvath::Desktop
