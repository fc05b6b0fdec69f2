/*
 * Builds and drives the battles that the loop tests run. Spawn turns a TestRobot into a definition
 * and then into an entity with the components, tags and buffers the loop works on; Step advances
 * the loop, and the other stepping helpers go through it. Hit, Heal and Kill put their input into
 * the world, where a later step picks it up. TestPhysics answers the loop's obstacle queries from
 * a plain list of spheres that a test may change between steps.
 */
#include "battle/loop/support/test_battle.h"

#include <fmt/core.h>

#include "battle/rolls.h"
#include "support/waiting.h"

namespace Korvath::Battle {
namespace {

// The fixed values here, such as the critical factor of 0.5 or the miss cap of 0.75, are built
// into the numbers the tests expect. Attack damage is per second, hence the product: 30 a shot at
// 2 shots a second is 60.
RobotDefinition DefinitionOf(const TestRobot& robot) {
    return {
        .speed = robot.speed,
        .weight = robot.weight,
        .reAggroPeriod = 1,
        .reAggroDelay = 0.5f,
        .reAggroRadius = robot.reAggroRadius,
        .fireRange = robot.range,
        .fireRate = robot.fireRate,
        .projectileSpeed = robot.projectileSpeed,
        .critChance = robot.critChance,
        .critFactor = 0.5f,
        .accuracy = robot.accuracy,
        .deflection = robot.deflection,
        .deflectChanceCap = 0.75f,
        .debuffEfficiency = robot.debuffEfficiency,
        .debuffDefence = robot.debuffDefence,
        .debuffResistCoef = 1,
        .armorCoefficient = 0.02f,
        .minArmorDamageMult = 0.25f,
        .perkEnergyMax = robot.perkEnergyMax,
        .autoPerkDelay = robot.autoPerkDelay,
        .baseDurability = robot.durability,
        .baseAttackDamage = robot.damage * robot.fireRate,
        .baseArmor = robot.armor,
        .baseArmorPiercing = robot.armorPiercing,
    };
}

template <typename... Items>
void AddBuffers(Ecs::World& world, Entity entity) {
    (world.RequireBuffer<Items>(entity), ...);
}

template <typename... Tags>
void AddTags(Ecs::World& world, Entity entity) {
    (world.AddTag<Tags>(entity), ...);
}

}  // namespace

// Finds the point of the path nearest to an obstacle and compares distances there. The direction
// must have length 1, or the projection is no distance. From the origin along z with radius 1 and
// length 3, a sphere of radius 3 at z 15 is 12 away at the nearest point, more than the reach of
// 4, so it is missed. Obstacles that touch or overlap the start are ignored, and so are layers.
bool TestPhysics::SphereCast(Vector3 origin, float radius, Vector3 direction, float maxDistance,
                             Engine::LayerMask /*layers*/) const {
    return std::ranges::any_of(Obstacles, [&](const Sphere& obstacle) {
        const float along = std::clamp(glm::dot(obstacle.Center - origin, direction), 0.0f, maxDistance);
        const float reach = radius + obstacle.Radius;
        return glm::distance(origin, obstacle.Center) > reach &&
               glm::distance(origin + direction * along, obstacle.Center) <= reach;
    });
}

bool TestPhysics::CheckSphere(Vector3 center, float radius, Engine::LayerMask /*layers*/) const {
    return std::ranges::any_of(Obstacles, [&](const Sphere& obstacle) {
        return glm::distance(center, obstacle.Center) <= radius + obstacle.Radius;
    });
}

// Loop is bound to World and Physics, so both must stay declared before it in the class.
TestBattle::TestBattle(const BattleLoopSetting& setting, std::uint64_t seed)
    : Loop(BattleLoop::Create(World, setting, Physics)) {
    Rolls::Seed(seed);
}

// Leaves the robot without AliveTag, which a step of the loop adds. Until then IsAlive is false,
// so waiting for a death right after Spawn would end at once. The entity belongs to the wave and
// goes when the wave is cleaned up.
Entity TestBattle::Spawn(Side side, const TestRobot& robot) {
    const auto entity = WorldExtensions::CreateOneWaveEntity(World);
    const auto facing = side == Side::Player ? Engine::Maths::Forward : -Engine::Maths::Forward;
    const auto add = [&](auto... components) { (World.AddComponent(entity, components), ...); };

    Parameters::ExposeParameters(World, entity, DefinitionOf(robot), 1, 1);
    add(Team{static_cast<int>(side)}, Position{robot.at}, MoveDirection{facing}, Origin{robot.at, facing});
    add(TechnologyData{static_cast<int>(robot.technology), static_cast<int>(robot.advantageOver)},
        DamageTypes::Flags{robot.weapon});
    add(CurrentTarget{}, FireTargetPosition{}, ReAggroTimer{}, ShotCounter{}, RobotHealthStats{}, StatusEffectsStats{});
    add(PerkEnergy{}, PerkEnergyPerAttack{robot.perkEnergyPerAttack}, PerkEnergyPerSecond{robot.perkEnergyPerSecond},
        PerkEnergyPerKill{robot.perkEnergyPerKill});
    add(Radius{robot.radius}, AimPointOffset{1}, RepathTimer{}, RepathInterval{0.5f},
        RepathSettings{.ScanDistance = 3, .StepAngle = 0.4f, .Steps = 8});
    // ResetTag goes on after the parameters have been exposed above.
    AddTags<RobotTag, TargetTag, InterpolatedTag, Parameters::ResetTag>(World, entity);
    side == Side::Player ? World.AddTag<PlayerTag>(entity) : World.AddTag<OpponentTag>(entity);
    AddBuffers<ScheduledShot, ProjectileData, DamageInfo, HealInfo, KilledInfo, DamageAttemptInfo, AppliedDamage,
               AppliedHeal, DamageMissed, StatusEffectItem, StatusEffectAdded, StatusEffectRemoved,
               StatusEffectResisted, StatusTags>(World, entity);
    return entity;
}

// The borders are a corner and a size: a half size of 10 gives the corner (-10, -10) and sides of
// 20.
Entity TestBattle::AddArena(float halfSize, float angle) {
    const auto entity = WorldExtensions::CreateOneWaveEntity(World);
    World.AddComponent(entity, WaveData{
                                   .PlayerSpawnCenter = {0, 0, -halfSize / 2},
                                   .EnemySpawnCenter = {0, 0, halfSize / 2},
                                   .ArenaAngles = {0, angle, 0},
                                   .ArenaBorders = {Engine::Vector2(-halfSize), Engine::Vector2(2 * halfSize)},
                               });
    return entity;
}

void TestBattle::Step(int count) {
    for (int i = 0; i < count; ++i) {
        Loop.Execute(StepTime);
    }
}

void TestBattle::StepFor(float seconds) {
    // Rounds because a float quotient can land just under a whole number, and truncation would
    // then lose a step.
    Step(static_cast<int>(std::lround(seconds / StepTime)));
}

int TestBattle::StepUntil(const std::function<bool()>& condition, float maxSeconds, std::source_location where) {
    int steps = 0;
    // The condition is tested before the first step, so one that already holds returns 0.
    for (; !condition(); ++steps) {
        if (static_cast<float>(steps) * StepTime > maxSeconds) {
            throw TimeoutException(
                fmt::format("{}: the battle never got there in {} s of its time.", Testing::LineOf(where), maxSeconds));
        }
        Step();
    }
    return steps;
}

// KilledInfo is not among them: the loop empties it itself in the next step.
void TestBattle::ClearEvents() {
    World.ClearBuffers<AppliedDamage>();
    World.ClearBuffers<AppliedHeal>();
    World.ClearBuffers<DamageMissed>();
    World.ClearBuffers<StatusEffectAdded>();
    World.ClearBuffers<StatusEffectRemoved>();
    World.ClearBuffers<StatusEffectResisted>();
}

void TestBattle::Hit(Entity robot, const DamageInfo& damage) {
    World.RequireBuffer<DeferredDamageInfo>(robot).Push({damage});
}

void TestBattle::Heal(Entity robot, float amount) {
    World.RequireBuffer<DeferredHealInfo>(robot).Push({{amount}});
}

// Death comes through a saved durability of 0, not through a hit. Callers that count steps must
// allow for the one taken here.
void TestBattle::Kill(Entity robot) {
    World.AddComponent(robot, BattleState::Durability{0});
    World.AddTag<BattleState::BattleStateApplyTag>(robot);
    Step();
}

// The tag decides, because CurrentTarget stays on the robot when it has no target.
Entity TestBattle::TargetOf(Entity robot) {
    return World.HasTag<HasTargetTag>(robot) ? Get<CurrentTarget>(robot).Value : Entity::Invalid;
}

int TestBattle::ShotsInFlight(Entity robot) {
    return static_cast<int>(ItemsOf<ProjectileData>(robot).size());
}

}  // namespace Korvath::Battle
