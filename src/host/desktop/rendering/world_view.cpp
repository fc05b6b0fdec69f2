/*
 * Turns either the running scenes or one portrait's subject into the data for a single picture.
 * LookThrough refills a view from a camera, the current lighting and the shader floats; Of builds
 * a new one and fits a camera of its own round the subject, walking the opaque vertices twice,
 * first for the body's size, then for its outline.
 */
#include "host/desktop/rendering/world_view.h"

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include "engine/application.h"

namespace Korvath::Desktop {
namespace {

using namespace Engine;

constexpr int ShadowLod = 200;
/// In radii of the subject.
constexpr float PortraitDistance = 5;
constexpr float PortraitMargin = 1.04f;

// Starts inside out, so the first point included sets both corners. With no point at all it stays
// infinite, which Of detects through the radius.
template <typename Vector>
struct Bounds {
    Vector Min{INFINITY};
    Vector Max{-INFINITY};

    void Include(Vector point) {
        Min = glm::min(Min, point);
        Max = glm::max(Max, point);
    }
};

void ForEachSolidPoint(const std::vector<WorldView::Model>& models, const std::function<void(Vector3)>& visit) {
    for (const auto& model : models) {
        if (model.Blending == Blend::Opaque) {
            for (const auto& vertex : model.Shown->Vertices()) {
                visit(model.ToWorld * Vector4(vertex.Position, 1));
            }
        }
    }
}

float ShaderFloat(std::string_view name) {
    const auto& floats = App().Graphics.ShaderFloats;
    const auto found = floats.find(name);
    return found == floats.end() ? 0 : found->second;
}

}  // namespace

void WorldView::LookThrough(const Camera& camera, float aspect) {
    Eye = camera.Owner().Position();
    ToClip = camera.ProjectionMatrix(aspect) * camera.ViewMatrix();
    Light = Lighting::Current();
    GroundFog = {ShaderFloat("_VFogOffset"), ShaderFloat("_VFogDensity")};
    HasSky = true;
    HasShadows = App().Graphics.ShaderMaximumLod >= ShadowLod && Light.ShadowStrength > 0 && Light.SunDirection.y < 0;

    Models.clear();
    for (const auto* renderer : MeshRenderer::Running()) {
        if (renderer->Shown && renderer->Tint.A > 0) {
            Models.emplace_back(*renderer, renderer->Owner().WorldMatrix());
        }
    }
    Billboards.clear();
    const auto rotation = camera.Owner().Rotation();
    for (const auto* system : ParticleSystem::Running()) {
        system->AppendBillboards(rotation, Billboards);
    }
}

WorldView WorldView::Of(const Portrait& portrait) {
    WorldView view;
    for (const auto* renderer : portrait.Subject->Root().GetAllInChildren<MeshRenderer>()) {
        if (renderer->Shown && renderer->IsEnabled()) {
            view.Models.emplace_back(*renderer, renderer->Owner().WorldMatrix());
        }
    }
    Bounds<Vector3> body;
    ForEachSolidPoint(view.Models, [&](Vector3 point) { body.Include(point); });
    // Half the diagonal of the box, so every solid point lies within this distance of the middle.
    // Zero means a single point, to which no lens can be fitted.
    const float radius = glm::distance(body.Min, body.Max) / 2;
    if (!std::isfinite(radius) || radius == 0) {
        return {};
    }

    // The half turn puts the eye in front: with no pitch or yaw and a radius of 2, it stands 10
    // units along Forward from the middle, looking back.
    const auto rotation = Maths::Euler({portrait.Pitch, portrait.Yaw + 180, 0});
    const auto middle = (body.Min + body.Max) / 2.0f;
    view.Eye = middle - rotation * Maths::Forward * radius * PortraitDistance;
    const auto toView = glm::lookAt(view.Eye, middle, rotation * Maths::Up);

    // The lens is fitted to the outline as it is seen from there.
    const float near = radius;
    Bounds<Vector2> outline;
    ForEachSolidPoint(view.Models, [&](Vector3 point) {
        // The eye is 5 radii from the middle, so depths run from 4 to 6 radii and the division
        // never meets zero.
        const auto seen = toView * Vector4(point, 1);
        outline.Include(Vector2(seen) * near / seen.z);
    });
    const auto size = outline.Max - outline.Min;
    const auto centre = outline.Min + size * Vector2(0.5f, portrait.Focus);
    // An outline 2 wide and 1 high gives 1.04 at zoom 1 and 0.52 at zoom 2.
    const float half = std::max(size.x, size.y) / 2 * PortraitMargin / std::max(portrait.Zoom, 0.01f);
    // The frustum is symmetrical, so the outline's centre is brought to the middle after
    // projection. The translation is scaled by w, and so holds at every depth.
    const auto shift = glm::translate(glm::mat4(1), Vector3(-centre / half, 0));
    view.ToClip = shift * glm::frustum(-half, half, -half, half, near, radius * PortraitDistance * 2) * toView;

    view.Light.SunDirection = rotation * glm::normalize(Vector3(0.5f, -0.6f, 0.6f));
    view.Light.SkyLight = {0.55f, 0.6f, 0.7f};
    view.Light.GroundLight = {0.3f, 0.3f, 0.34f};
    view.Light.Rim = {0.25f, 0.33f, 0.45f};
    view.Light.FogStart = radius * PortraitDistance * 2;
    view.Light.FogEnd = view.Light.FogStart * 2;
    return view;
}

}  // namespace Korvath::Desktop
