/*
 * Checks that the views follow the battle: they arrive, move, shoot, show effects and vanish with
 * their entities. Most tests spawn robots or zones, run frames with Show or Play, and compare
 * scene objects with the values in the battle's world. A view needs two frames to arrive, which is
 * why Show(2) or a short Play comes first. The last tests check the shipped assets themselves:
 * robot templates, the effect map and the arenas.
 */
#include <gmock/gmock.h>

#include "app/battle/views/support/shown_battle.h"
#include "app/battle/views/wave_views.h"
#include "app/definitions/maps.h"
#include "battle/abilities/components.h"

namespace Korvath::App {
namespace {

using namespace Battle;
using namespace Engine;

class Views : public testing::Test, protected Testing::ShownBattle {
protected:
    static std::vector<Particle> Tracers(const RobotView& view) {
        // The particles are copied, so the result stays as it was when later frames move them.
        const auto particles = view.Owner().Find("Tracer/Core")->Get<ParticleSystem>()->Particles();
        return {particles.begin(), particles.end()};
    }
    /// Of the one effect that the robot has had.
    bool ShowsEffect(Entity robot) { return ViewOf(robot)->Owner().Find("Lasting")->IsActiveSelf(); }
    // Inactive objects count as well, so a hidden leftover is not mistaken for an empty scene.
    static bool IsSceneEmpty() { return Scenes().FindAll<Component>(Search::IncludeInactive).empty(); }
};

TEST_F(Views, ARobotGetsItsBodyAndItsSideWithItsView) {
    const auto ours = Spawn("robots/kiln", Side::Player, {.at = {10, 0, -200}});
    const auto theirs = Spawn("robots/kiln", Side::Enemy, {.at = {0, 0, 200}});
    Show();
    // The first frame only asks for the views; the second one puts them in place.
    EXPECT_TRUE(Robots->HasPendingViews());
    Show();

    ASSERT_FALSE(Robots->HasPendingViews());
    EXPECT_EQ(ViewOf(ours)->Position(), Vector3(10, 0, -200));
    EXPECT_EQ(ViewOf(theirs)->EntityId, theirs.Id);
    EXPECT_NEAR(ViewOf(theirs)->Owner().Forward().z, -1, 1e-4);
    // Spawn sets none of these body values for the test; they reach the battle's entity along with
    // the view. The step angle of pi / 9 is 20 degrees.
    EXPECT_EQ(Fight.Get<Radius>(ours).Value, 12);
    EXPECT_EQ(Fight.Get<AimPointOffset>(ours).Value, 17);
    EXPECT_EQ(Fight.Get<RepathInterval>(ours).Value, 0.25f);
    EXPECT_FLOAT_EQ(Fight.Get<RepathSettings>(ours).StepAngle, Maths::Pi / 9);
    for (const auto robot : {ours, theirs}) {
        EXPECT_EQ(ViewOf(robot)->Owner().Find("PlayerMarker")->IsActiveSelf(), robot == ours);
        EXPECT_EQ(ViewOf(robot)->Owner().Find("EnemyMarker")->IsActiveSelf(), robot == theirs);
    }
    // The teams are counted by a step of the battle, and Show takes none, so the sizes are still
    // the default ones.
    EXPECT_EQ(TeamsView(World).GetTeamSizes(), TeamSizes());
    Fight.Step();
    EXPECT_EQ(TeamsView(World).GetTeamSizes(), TeamSizes(1, 1));
}

TEST_F(Views, NoViewComesForWhatHasGoneMeanwhileOrLiesOutsideTheAssets) {
    const auto destroyed = Spawn("robots/kiln", Side::Player);
    const auto killed = Spawn("robots/kiln", Side::Player);
    // The address climbs out of the asset folder with "..", so it must be refused even though it
    // leads back to a real template.
    Spawn("../assets/robots/kiln", Side::Enemy);
    AddZone(SpecialZoneType::BlackHole, {}, 40, 10);
    Show();
    // All requests are under way by now. Each is cut off in a different way: the entity is
    // destroyed, only its reference is removed, or all zone views are cleared together.
    World.DestroyEntity(destroyed);
    World.RemoveManagedComponents<RobotViewReference>(NativeMemory::AsSlice(killed));
    VisualCleanUpView<SpecialZoneViewReference>(World).DestroyViews();
    Show(2);

    EXPECT_FALSE(Robots->HasPendingViews() || Zones->HasPendingViews());
    EXPECT_TRUE(IsSceneEmpty());
    // The two robots with the same address share index 0 and the refused address holds 1, so 2 is
    // the first index out of range.
    EXPECT_THROW(Await(RobotLoader.Instantiate(2, {}, {})), ArgumentOutOfRangeException);
}

TEST_F(Views, AViewLiesBetweenTheLastTwoStepsAndTurnsAfterItsRobot) {
    const auto walker = Spawn("robots/thorn", Side::Player, {.speed = 50});
    Spawn("robots/kiln", Side::Enemy, {.at = {400, 0, 0}});
    Show(2);
    Play(2);
    // This component holds the position before the last step, and PositionOf the one after it. The
    // view is drawn between the two.
    const auto before = Fight.Get<Interpolation::Position>(walker).Value.Value;
    const auto after = Fight.PositionOf(walker);
    ASSERT_NEAR(after.x - before.x, 1, 0.02);

    // Each pair is a blend and the share of the way it should give. Blends outside 0 to 1 are
    // clamped, so 1.7 stops at the newer position and -1 at the older.
    for (const auto [blend, share] : {std::pair(0.25f, 0.25f), {1.7f, 1}, {-1, 0}}) {
        Blend = blend;
        Show();
        EXPECT_FLOAT_EQ(ViewOf(walker)->Position().x, before.x + (after.x - before.x) * share);
    }
    const auto& model = *ViewOf(walker)->Owner().Find("Model");
    // The enemy stands along the x axis, so after two seconds both the body and the turret should
    // face almost exactly that way.
    EXPECT_GT(model.Forward().x, 0.98);
    EXPECT_GT(model.Find("Turret")->Forward().x, 0.98);
    EXPECT_FLOAT_EQ(model.Get<Animator>()->GetFloat(Animator::StringToHash("speed")), 50 * 0.036f);
}

TEST_F(Views, EachShotGetsOneTracerWhichArrivesWithIt) {
    const auto shooter = Spawn("robots/surge", Side::Player, {.fireRate = 2, .range = 200});
    // The target is 100 units away, within the range of 200, and durable enough to remain a target
    // throughout.
    const auto target = Spawn("robots/kiln", Side::Enemy, {.at = {60, 0, 80}, .durability = 1000});
    Show(2);
    Play(2.2f);

    const auto shots = Fight.ItemsOf<ProjectileData>(shooter);
    const auto tracers = Tracers(*ViewOf(shooter));
    ASSERT_EQ(shots.size(), 2);
    ASSERT_EQ(tracers.size(), 2);
    for (const int i : {0, 1}) {
        // The tracer carries the shot's Id as its random seed, which is how the two are matched
        // from frame to frame.
        EXPECT_EQ(tracers[i].RandomSeed, shots[i].Id);
        // Flying on at its present speed for the time the shot has left, the tracer must end near
        // the point 17 above the target's feet, the aim height that this robot's view provides.
        const auto end = tracers[i].Position + tracers[i].Velocity * shots[i].RemainingLifetime;
        EXPECT_LT(glm::distance(end, Fight.PositionOf(target) + Vector3(0, 17, 0)), 5);
    }
}

TEST_F(Views, TheDeadLeaveAWreckForAWhileAndAWavesEndLeavesNothing) {
    const auto victim = Spawn("robots/flint", Side::Player, {.at = {30, 0, 0}});
    const auto survivor = Spawn("robots/lumen", Side::Enemy, {.at = {0, 0, 200}});
    Play(0.1f);
    // A Ref turns false once its object is destroyed, where a plain pointer would dangle.
    const Ref view = ViewOf(victim);
    Fight.Kill(victim);
    Show();
    EXPECT_FALSE(view);
    EXPECT_EQ(Scenes().Find("Wreck")->Position(), Vector3(30, 0, 0));

    // The end of a wave clears the views at once, without waiting for a frame.
    VisualCleanUpView<RobotViewReference>(World).DestroyViews();
    EXPECT_EQ(ViewOf(survivor), nullptr);
    // The wreck outlives its robot but removes itself, so nothing at all is left after three
    // seconds.
    StepFor(3);
    EXPECT_TRUE(IsSceneEmpty());
}

TEST_F(Views, AnEffectThatComesAndGoesWithinOneFrameShowsAsTheRobotHasIt) {
    const auto robot = Spawn("robots/kiln", Side::Player);
    Play(0.1f);
    Fight.Give(robot, EffectStun{}, 0.01f);
    // The battle steps without a frame in between, so the effect has begun and ended before the
    // views hear of either.
    Fight.Step(3);
    Show();
    EXPECT_FALSE(ShowsEffect(robot));

    Fight.Give(robot, EffectStun{}, 0.01f);
    Fight.Step(3);
    // The first effect has run out and a new one has begun, all before the next frame. What counts
    // is that the robot has the effect now, so the earlier ending must not switch it off.
    Fight.Give(robot, EffectStun{}, 1);
    Show();
    EXPECT_TRUE(ShowsEffect(robot));
    Play(1.1f);
    EXPECT_FALSE(ShowsEffect(robot));
}

TEST_F(Views, AbilitiesAndStatusTagsShowForAsLongAsTheyLast) {
    const auto caster = Spawn("robots/cinder", Side::Player);
    const auto tagged = Spawn("robots/kiln", Side::Player, {.at = {50, 0, 0}});
    Play(0.1f);
    // The ability and the tag are set by hand, and Show doesn't step the battle, so they last
    // until the test ends them below.
    const auto ability = StartAbility(caster, "overdrive");
    World.GetBuffer<StatusTags>(tagged).Push({StatusTag::PerkActivated});
    Show(2);
    EXPECT_TRUE(ShowsEffect(caster) && ShowsEffect(tagged));

    World.AddTag<AbilityStoppedTag>(ability);
    World.GetBuffer<StatusTags>(tagged).Clear();
    Show(2);
    EXPECT_FALSE(ShowsEffect(caster) || ShowsEffect(tagged));
}

TEST_F(Views, EveryZoneIsShownWhereAndAsLargeAsItBeganAndFadesAfterIt) {
    using enum SpecialZoneType;
    for (const auto type : {FlamingArea, BlackHole, SupportBeacon, MortarExplosion, RepairMode}) {
        SCOPED_TRACE(NameOf(type));
        const auto zone = AddZone(type, {5, 0, 7}, 40, 1);
        Show();
        // The zone is moved to the origin after its view was asked for. The view must still appear
        // at the place where the zone began.
        World.AddComponent(zone, Position{});
        Play(0.5f);
        const Ref view = Scenes().Find("Zone");
        ASSERT_TRUE(view);
        EXPECT_EQ(view->Position(), Vector3(5, 0, 7));
        EXPECT_NEAR(view->Find("Area")->Scale().x, 40, 0.01);
        // The particles spread over 0.92 of the radius, 40 * 0.92 = 36.8, while the area itself is
        // scaled to the full 40.
        EXPECT_FLOAT_EQ(view->Find("Spread")->Get<ParticleSystem>()->Settings.ShapeRadius, 40 * 0.92f);

        // This takes the zone past its one second, to 1.1 s. It stops emitting, but the view stays
        // while it fades.
        Play(0.6f);
        EXPECT_FALSE(view->Find("Spread")->Get<ParticleSystem>()->IsEmitting());
        Play(1.3f);
        // The view has to be gone before the next round, because Find looks it up by name and
        // could return the old one.
        EXPECT_FALSE(view);
    }
}

TEST_F(Views, EveryRobotHasAViewThatOnlyThePointerCanHit) {
    for (const std::string id : {"kiln", "bramble", "glacis", "cinder", "thorn", "surge", "flint", "nettle", "prism",
                                 "ember", "sprig", "lumen"}) {
        const auto view = Assets().Load<RobotView>("robots/" + id);
        ASSERT_TRUE(view) << id;
        // A collider for picking only lets the pointer find the robot without getting in the way
        // of anything else.
        EXPECT_TRUE(view->Owner().Get<CapsuleCollider>()->IsPickOnly) << id;
    }
}

TEST_F(Views, EveryVisibleStatusEffectHasSomethingToShow) {
    const auto map = Assets().Load<VfxMap>("effects/robot_effects");
    // The lambda unpacks the list of effect types, so an effect added to AllEffects is checked
    // here without a change to the test. Effects not marked as visible may lack an entry in the
    // map.
    [&]<typename... Effects>(EffectList<Effects...>) {
        for (const auto& traits : {Effects::Traits...}) {
            EXPECT_TRUE(!traits.IsVisible || map->TryGetValue(std::string(traits.Name))) << traits.Name;
        }
    }(AllEffects{});
}

TEST_F(Views, RobotsFindTheirWayRoundTheObstaclesOfEveryArena) {
    for (const auto* address : {"environments/abandoned_city", "environments/gray_box"}) {
        for (const auto* obstacle : Assets().Load<SceneObject>(address)->GetAllInChildren<SphereCollider>()) {
            const auto shape = obstacle->WorldShape();
            // Guards the layout of the arena: an obstacle at z = 80 with radius 20 reaches 80 + 20
            // + 18 = 118 and passes, while one at z = 95 reaches 133 and fails.
            ASSERT_LT(std::abs(shape.Center.z) + shape.Radius + 18, 130) << "It blocks a spawn point";
            // Replaces the previous obstacle, so the robot faces one at a time.
            Fight.Physics.Obstacles = {{shape.Center, shape.Radius}};
            // Walker and goal stand on opposite sides of the centre, so the straight way leads
            // right through the obstacle and a detour is the only way to get in range.
            const auto walker =
                Spawn("robots/kiln", Side::Player, {.at = shape.Center - Vector3(0, 0, 100), .speed = 30});
            const auto goal = Spawn("robots/kiln", Side::Enemy, {.at = shape.Center + Vector3(0, 0, 130)});
            // The robot's radius and path settings come with its view, so the walk starts only
            // after the view has arrived.
            Show(2);
            Fight.StepUntil(
                [&] {
                    // Checked before every step is judged, not just at the end: the robot's own
                    // radius of 12 must stay clear of the obstacle all the way round.
                    EXPECT_GT(glm::distance(Fight.PositionOf(walker), shape.Center), shape.Radius + 12);
                    return World.HasTag<TargetInRangeTag>(walker);
                },
                12);
            // Both are removed so that the next walker can't pick a goal left over from this
            // obstacle.
            World.DestroyEntity(walker);
            World.DestroyEntity(goal);
        }
    }
}

}  // namespace
}  // namespace Korvath::App
