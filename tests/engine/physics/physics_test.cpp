/*
 * Queries one fixed scene with sphere sweeps, overlap checks and rays, and compares the answers
 * with distances worked out by hand. The fixture registers the collider types first, since the
 * scene it spawns names them. Sweeps and overlaps take a layer mask, and sweeps pass through
 * colliders marked pickOnly, which rays still hit.
 */
#include "engine/physics/physics_scene.h"
#include "engine/scene/support/scene_test.h"

namespace Korvath::Engine {
namespace {

constexpr float Unlimited = std::numeric_limits<float>::infinity();

class Arena : public Testing::SceneTest {
protected:
    Arena() {
        RegisterPhysicsTypes();
        Spawn(R"({"children": [
            {"name": "wall", "position": [0, 0, 100], "rotation": [0, 90, 0], "BoxCollider": [10, 20, 40]},
            {"name": "robot", "position": [0, 0, 50], "CapsuleCollider": {"radius": 5, "height": 30, "pickOnly": true}},
            {"name": "ghost", "position": [100, 0, 0], "layer": 2, "scale": 2, "SphereCollider": 5}]})");
    }
};

TEST_F(Arena, SweepsMeetSolidObstaclesOnly) {
    struct Case {
        const char* Story;
        Vector3 Origin;
        Vector3 Direction;
        float Distance;
        bool Hits;
    };
    // A sphere of radius 5 touches the wall when its centre is at z = 90, hence 89 misses and 91
    // hits. Sideways it reaches the edge at 20 + 5 = 25. From z = 92 it already overlaps the wall,
    // which does not count as a hit.
    const Case cases[] = {
        {"straight at the wall", {0, 0, 0}, Maths::Forward, Unlimited, true},
        {"through the robot, short of the wall", {0, 0, 0}, Maths::Forward, 89, false},
        {"just far enough", {0, 0, 0}, Maths::Forward, 91, true},
        {"grazing the corner", {24.9f, 0, 0}, Maths::Forward, Unlimited, true},
        {"past the corner", {25.1f, 0, 0}, Maths::Forward, Unlimited, false},
        {"starting in contact", {0, 0, 92}, Maths::Forward, Unlimited, false},
        {"at the ignored layer", {0, 0, 0}, Maths::Right, Unlimited, false},
        {"without a direction", {0, 0, 0}, Vector3(std::nanf("")), Unlimited, false},
    };
    for (const auto& [story, origin, direction, distance, hits] : cases) {
        EXPECT_EQ(Physics().SphereCast(origin, 5, direction, distance, DefaultRaycastLayers), hits) << story;
    }
}

TEST_F(Arena, OverlapsRespectScaleLayersAndActivity) {
    // Scale 2 makes the ghost's radius 10, so it begins at x = 90 and the probe reaches 91;
    // unscaled it would begin at 95 and be missed.
    EXPECT_TRUE(Physics().CheckSphere({88, 0, 0}, 3, AllLayers));
    EXPECT_FALSE(Physics().CheckSphere({88, 0, 0}, 3, DefaultRaycastLayers));
    EXPECT_TRUE(Physics().CheckSphere({0, 0, 100}, 1, AllLayers));
    Scenes().Find("wall")->SetActive(false);
    EXPECT_FALSE(Physics().CheckSphere({0, 0, 100}, 1, AllLayers));
}

TEST_F(Arena, ARayPicksTheNearest) {
    // At height 9 the ray would meet the wall too, but the capsule's straight side comes first, at
    // 50 - 5 = 45.
    const auto hit = Physics().Raycast({{0, 9, 0}, Maths::Forward});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->Target->Owner().Name(), "robot");
    EXPECT_NEAR(hit->Distance, 45, 0.01f);
    EXPECT_NEAR(Physics().Raycast({{10, 0, 0}, Maths::Forward})->Point.z, 95, 0.01f);
}

}  // namespace
}  // namespace Korvath::Engine
