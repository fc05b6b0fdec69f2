// The host functions about places in the arena, and what scripts put there.
#include "battle/abilities/scripts/effect_expressions.h"
#include "battle/lifetime/lifetime.h"
#include "battle/movement/components.h"
#include "battle/zones/components.h"

namespace Korvath::Battle {
namespace {

using Bindings::Scripting::NodeType;

/// The last ring of the search for a free spot.
constexpr int MaxFreeSpotStepIndex = 5;
/// So heavy that robots give way and it all but stays.
constexpr float ObstacleWeight = 10000;

Node CreateCoords(ScriptContext& script, const Arguments& tail) {
    script.ExpectCount(tail, 3);
    return script.CreateCoordsNode({script.Float(tail[0]), script.Float(tail[1]), script.Float(tail[2])});
}

WaveData GetWaveData(ScriptContext& script) {
    auto& waves = script.Waves();
    return waves.Length() > 0 ? waves.GetComponentsAccess<WaveData>()[0] : WaveData{};
}

Node GetWorldCoords(ScriptContext& script, const Arguments& tail) {
    script.ExpectCount(tail, 1);
    const auto selector = script.Evaluate(tail[0]);
    const auto wave = GetWaveData(script);
    if (selector.Text() == "#respawn-center") {
        return script.CreateCoordsNode((wave.PlayerSpawnCenter + wave.EnemySpawnCenter) * 0.5f);
    }
    const bool wantsAllies = selector.Text() == "#respawn-ally";
    if (!wantsAllies && selector.Text() != "#respawn-enemy") {
        script.Fail("GetWorldCoords unknown selector: " + std::string(selector.Text()));
    }
    const bool isPlayer = script.Get<Team>(script.Owner()).Id == Team::PlayerTeam;
    return script.CreateCoordsNode(wantsAllies == isPlayer ? wave.PlayerSpawnCenter : wave.EnemySpawnCenter);
}

/// Tries ever wider square rings around the centre, and settles for the centre if all are taken.
Vector3 FindFreeSpot(const Engine::IPhysicsQueries& physics, Vector3 center, float radius) {
    for (int ring = 0; ring <= MaxFreeSpotStepIndex; ++ring) {
        for (int x = -ring; x <= ring; ++x) {
            for (int z = -ring; z <= ring; ++z) {
                const auto spot = center + Vector3(x, 0, z) * (radius * 0.5f);
                const bool isOnRing = std::abs(x) == ring || std::abs(z) == ring;
                if (isOnRing && !physics.CheckSphere(spot, radius, Engine::DefaultRaycastLayers)) {
                    return spot;
                }
            }
        }
    }
    return center;
}

Node GetFreeCoords(ScriptContext& script, const Arguments& tail) {
    script.ExpectCount(tail, 2);
    const auto center = script.Coords(tail[0]);
    // The radius is taken as it stands: any other kind of number, a whole one too, searches with radius 0.
    const auto radius = script.Evaluate(tail[1]);
    return script.CreateCoordsNode(
        FindFreeSpot(script.Physics(), center, radius.Type == NodeType::Float ? radius.Value.Float : 0));
}

Entity CreateSphere(Ecs::World& world, Vector3 position, float radius) {
    const auto entity = WorldExtensions::CreateOneWaveEntity(world);
    world.AddComponent(entity, Position{position});
    world.AddComponent(entity, Radius{radius});
    return entity;
}

Node CreateSpecialZone(ScriptContext& script, const Arguments& tail) {
    script.ExpectAtLeast(tail, 5);
    const auto type = script.Enum<SpecialZoneType>(tail[0]);
    const auto position = script.Coords(tail[1]);
    const float radius = script.Float(tail[2]);
    const float actingTime = script.Float(tail[3]);
    const int teamRobotIndex = tail.Length() > 5 ? script.Int(tail[5]) : ScriptContext::OwnerIndex;
    const auto appliesTo = tail.Length() > 6 ? script.Enum<SpecialZoneAppliesTo>(tail[6]) : SpecialZoneAppliesTo::All;
    // Only once every argument but the effects is read.
    const auto teamRobot = script.RobotAt(teamRobotIndex);

    auto& world = script.World();
    const auto zone = CreateSphere(world, position, radius);
    world.AddComponent(zone, SpecialZone{type, script.Get<Team>(teamRobot).Id, appliesTo});
    world.AddComponent(zone, TimeToAct{actingTime});
    world.AddTag<ActiveTag>(zone);
    world.AddTag<LoadSpecialZoneViewTag>(zone);
    for (const auto& effect : tail[4].Tail) {
        ApplyStatusEffect(script, effect, {StatusEffectApplicationType::SpecialZone, zone});
    }
    return {};
}

Node CreateObstacle(ScriptContext& script, const Arguments& tail) {
    script.ExpectAtLeast(tail, 3);
    const auto position = script.Coords(tail[0]);
    const float radius = script.Float(tail[1]);
    const float lifetime = script.Float(tail[2]);

    auto& world = script.World();
    const auto obstacle = CreateSphere(world, position, radius);
    world.AddComponent(obstacle, Weight{ObstacleWeight});
    world.AddComponent(obstacle, TimeToLive{lifetime});
    world.AddTag<AliveTag>(obstacle);
    return {};
}

}  // namespace

void DefineWorldFunctions(ScriptContext& script) {
    script.Define<CreateCoords>("world/coords");
    script.Define<GetWorldCoords>("world/get-coords");
    script.Define<GetFreeCoords>("world/get-free-coords");
    script.Define<CreateSpecialZone>("world/create-zone");
    // Their names are read in the middle of a fight: the tables are made here, with the ability.
    (void)EnumTable::Of<SpecialZoneType>();
    (void)EnumTable::Of<SpecialZoneAppliesTo>();
    script.Define<CreateObstacle>("world/create-obstacle");
}

}  // namespace Korvath::Battle
