/*
 * Checks cameras, generated meshes, particles and effects by spawning small objects from JSON and
 * letting engine time run. The fixture registers the world types before a test spawns anything,
 * since the JSON names components by type. Tests that depend on time step the engine by fixed
 * amounts and compare against values that can be worked out by hand.
 */
#include "engine/application.h"
#include "engine/scene/support/scene_test.h"
#include "engine/world/camera.h"
#include "engine/world/mesh_renderer.h"
#include "engine/world/visual_effect.h"
#include "engine/world/world_types.h"

namespace Korvath::Engine {
namespace {

class World : public Testing::SceneTest {
protected:
    World() { RegisterWorldTypes(); }
};

TEST_F(World, ProjectionsAndRaysAgreeAtEveryAspect) {
    const auto& camera = *Spawn(R"({"position": [0, 100, -200], "rotation": [25, 0, 0], "Camera": {}})").Get<Camera>();
    const Vector3 point(40, 0, 30);
    for (const auto size : {Vector2(1280, 720), Vector2(800, 600)}) {
        App().ScreenSize = size;
        const auto viewport = camera.WorldToViewportPoint(point);
        EXPECT_GT(viewport.x, 0.5f) << "+x is to the right";

        // Dividing by w gives coordinates from -1 to 1, and halving and adding 0.5 brings them to
        // the viewport's 0 to 1, so the matrices and the helper can be compared directly.
        const auto clip = camera.ProjectionMatrix(size.x / size.y) * camera.ViewMatrix() * Vector4(point, 1);
        EXPECT_LT(glm::distance(Vector2(clip) / clip.w * 0.5f + 0.5f, Vector2(viewport)), 1e-4f);

        // The way back: a ray through the point's own pixel, followed for the point's distance,
        // must meet the point again.
        const auto ray = camera.ScreenPointToRay(Vector2(camera.WorldToScreenPoint(point)));
        EXPECT_LT(glm::distance(ray.At(glm::distance(ray.Origin, point)), point), 0.01f);
    }
}

TEST_F(World, CameraBlendsToTheHighestPriority) {
    // "far" starts at priority 0 and loses to the camera at x = 10, which keeps the default
    // priority.
    auto& rig = Spawn(R"({"children": [{"Camera": {}}, {"position": [10, 0, 0], "VirtualCamera": {}},
                                       {"name": "far", "position": [50, 0, 0], "VirtualCamera": {"priority": 0}}]})");
    const auto x = [] { return Camera::Main()->Owner().Position().x; };
    Step();
    EXPECT_FLOAT_EQ(x(), 10);

    rig.Find("far")->Get<VirtualCamera>()->Priority = 20;
    StepFor(0.5);
    // Half a second in, the camera is midway between 10 and 50, at about 30. After 1.1 seconds in
    // all it must have arrived.
    EXPECT_NEAR(x(), 30, 1);
    StepFor(0.6);
    EXPECT_FLOAT_EQ(x(), 50);
}

TEST_F(World, EveryShapeFacesOutward) {
    for (const auto shape : {Shape::Box, Shape::Cylinder, Shape::Sphere, Shape::Quad, Shape::Disc, Shape::Ring}) {
        const MeshPart part{.Form = shape, .Size = {4, 6, 8}, .Taper = {0.5f, 0.5f}, .Bevel = 0.5f, .IsMirrored = true};
        const Mesh mesh({&part, 1});
        ASSERT_FALSE(mesh.Vertices().empty());
        for (const auto& vertex : mesh.Vertices()) {
            // Depends on the order of the enum: from Quad on the shapes are flat and must face up.
            // The solid ones surround the origin, so an outward normal points the same way as the
            // vertex position.
            ASSERT_GT(glm::dot(vertex.Normal, shape >= Shape::Quad ? Maths::Up : vertex.Position), 0) << NameOf(shape);
        }
    }
}

TEST_F(World, CopiesShareTheirMesh) {
    auto& crate = Spawn(R"({"MeshRenderer": [{"size": 2, "at": [0, 1, 0]}]})");
    const auto mesh = crate.Get<MeshRenderer>()->Shown;
    // A size of 2 reaches 1 to each side of the centre, and the centre is at height 1, so the top
    // is at 2.
    EXPECT_EQ(mesh->Max(), Vector3(1, 2, 1));
    EXPECT_EQ(crate.Instantiate().Get<MeshRenderer>()->Shown, mesh);
}

TEST_F(World, AnEmittedParticleArrivesAsItsLifeEnds) {
    auto& gun = *Spawn(R"({"ParticleSystem": {"playOnEnable": false, "max": 1}})").Get<ParticleSystem>();
    // Two are asked for, but "max" is 1, so a single particle must come out.
    gun.Emit({.Velocity = Vector3(0, 0, 100), .StartLifetime = 1, .RandomSeed = 7}, 2);
    StepFor(0.9);
    ASSERT_EQ(gun.Particles().size(), 1u);
    // 0.9 seconds at 100 units per second make 90. At 1.1 seconds the lifetime of 1 is over and
    // the particle is gone.
    EXPECT_NEAR(gun.Particles()[0].Position.z, 90, 0.01f);
    EXPECT_EQ(gun.Particles()[0].RandomSeed, 7u);
    StepFor(0.2);
    EXPECT_TRUE(gun.Particles().empty());
}

TEST_F(World, AnEffectIsTunedByNameAndFadesOrClearsWhenStopped) {
    auto& zone = Spawn(R"({"VisualEffect": {"floats": {"Radius": {"target": "rim", "factor": 2}}},
                           "children": [{"name": "rim", "ParticleSystem": {"shape": "ring", "rate": 50}}]})");
    auto& rim = *zone.GetInChildren<ParticleSystem>();
    zone.Get<VisualEffect>()->SetFloat("Radius", 15);
    StepFor(0.2);
    zone.Get<VisualEffect>()->Stop();
    StepFor(0.2);

    // 50 per second for 0.2 seconds make about 10. The second 0.2 seconds add none, yet those
    // already out live on until the clearing stop.
    ASSERT_NEAR(rim.Particles().size(), 10, 1);
    // The factor doubles the 15 that was set, so the ring has a radius of 30.
    EXPECT_NEAR(glm::length(rim.Particles()[0].Position), 30, 0.01f);
    rim.Stop(ParticleStop::StopEmittingAndClear);
    EXPECT_TRUE(rim.Particles().empty());
}

}  // namespace
}  // namespace Korvath::Engine
