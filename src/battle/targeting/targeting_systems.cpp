/*
 * Chooses targets, follows them and steers robots toward them. Two timers mark robots as due with
 * `RepathTag` and `ReAggroTag`. Detection uses up `ReAggroTag` and sets the target, its aim point
 * and `HasTargetTag`; tracking then checks that target, keeps `TargetInRangeTag` up to date and
 * sets the delay before a new search when the target is lost. `RepathSystem` takes the aim point
 * as its goal and writes `MoveDirection` in place, while the other systems collect their choices
 * in a loop and change the world after it.
 */
#include "battle/targeting/targeting_systems.h"

#include "battle/countdown.h"
#include "battle/movement/components.h"
#include "battle/robots/modifications.h"
#include "battle/robots/parameters.h"
#include "battle/slice_extensions.h"

namespace Korvath::Battle {

namespace {

/// Robots keep this many of their radii from an obstacle.
constexpr float Clearance = 1.5f;

Vector3 AimPoint(Position position, AimPointOffset offset) {
    return position.Value + Vector3{0, offset.Value, 0};
}

// Turns around the vertical axis and drops any height. A quarter turn takes (0, 0, 1) to (1, 0,
// 0), and the length of a flat direction is kept.
Vector3 TurnedBy(Vector3 direction, float radians) {
    const float cos = std::cos(radians);
    const float sin = std::sin(radians);
    return {direction.x * cos + direction.z * sin, 0, direction.z * cos - direction.x * sin};
}

}  // namespace

// Leaving out robots with `RepathTag` stops the timer once it has run out, as the tag stays on.
Ecs::Group& RepathTimerSystem::Select() {
    return CreateAliveRobotsGroup()
        .RequireTag<MovingTag>()
        .Require<RepathInterval, RepathTimer>()
        .ExcludeTag<RepathTag>();
}

void RepathTimerSystem::Process(Ecs::Group& group) {
    const auto timers = group.GetComponentsAccess<RepathTimer>();
    const auto intervals = group.GetComponentsAccess<RepathInterval>();
    auto due = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        due.Keep(IsDue(timers[i].Value, TimeDelta(), intervals[i].Value), group.Entities()[i]);
    }
    World().AddTags<RepathTag>(due.Values(), true);
}

Ecs::Group& RepathSystem::Select() {
    return CreateAliveRobotsGroup()
        .RequireTag<RepathTag, HasTargetTag>()
        .Require<FireTargetPosition, MoveDirection, Origin, Position, Radius, RepathSettings>();
}

// Tries the straight way first, then turns by `StepAngle` in the same sense after each blocked
// cast. With 3 steps of 0.5 radians the headings are 0, 0.5 and 1 radian off the goal.
void RepathSystem::Process(Ecs::Group& group) {
    const auto goals = group.GetComponentsAccess<FireTargetPosition>();
    const auto directions = group.GetComponentsAccess<MoveDirection>();
    const auto positions = group.GetComponentsAccess<Position>();
    const auto radii = group.GetComponentsAccess<Radius>();
    const auto settings = group.GetComponentsAccess<RepathSettings>();
    for (int i = 0; i < group.Length(); ++i) {
        auto way = goals[i].Value - positions[i].Value;
        // The goal is an aim point raised above the target's position. Without this the robot
        // would head up or down as well as forward.
        way.y = 0;
        const float distance = glm::length(way);
        // Zero, subnormal, infinite and NaN lengths cannot give a usable unit heading, so the
        // robot keeps the direction it had.
        if (!std::isnormal(distance)) {
            continue;
        }
        auto heading = way / distance;
        for (int attempt = 0; static_cast<float>(attempt) < settings[i].Steps; ++attempt) {
            // Stored before the cast, so if every attempt is blocked the last heading tried
            // stands. With no steps at all the old direction stays.
            directions[i].Value = heading;
            // A robot of radius 2 sweeps a sphere of radius 3, `ScanDistance` ahead of its
            // position.
            if (!_physics.SphereCast(positions[i].Value, Clearance * radii[i].Value, heading, settings[i].ScanDistance,
                                     Engine::DefaultRaycastLayers)) {
                break;
            }
            heading = TurnedBy(heading, settings[i].StepAngle);
        }
    }
}

// A robot already due is left out, so its timer stands still until detection takes the tag away.
Ecs::Group& ReAggroTimerSystem::Select() {
    return CreateAliveRobotsGroup().Require<Parameters::ReAggro, ReAggroTimer>().ExcludeTag<ReAggroTag>();
}

void ReAggroTimerSystem::Process(Ecs::Group& group) {
    const auto timers = group.GetComponentsAccess<ReAggroTimer>();
    const auto reAggro = group.GetComponentsAccess<Parameters::ReAggro>();
    auto due = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        due.Keep(IsDue(timers[i].Value, TimeDelta(), reAggro[i].Period), group.Entities()[i]);
    }
    World().AddTags<ReAggroTag>(due.Values(), true);
}

// `_allRobots` does not ask for `AliveTag`: the dead stay in it, and `Process` tests for life
// itself.
Ecs::Group& TargetTrackingSystem::Select() {
    _allRobots = &CreateGroup().RequireTag<RobotTag>().Require<Position, AimPointOffset, Modifications::Flags>();
    return CreateAliveRobotsGroup()
        .RequireTag<HasTargetTag>()
        .Require<CurrentTarget, Parameters::ReAggro, Parameters::FireRange, Modifications::FireRange, Position>();
}

// Sorts robots into those that lost their target, those in range and those out of range. A lost
// target also counts as out of range, so the robot stops shooting at it.
void TargetTrackingSystem::Process(Ecs::Group& group) {
    const auto targets = group.GetComponentsAccess<CurrentTarget>();
    const auto positions = group.GetComponentsAccess<Position>();
    const auto ranges = group.GetComponentsAccess<Parameters::FireRange>();
    const auto rangeChanges = group.GetComponentsAccess<Modifications::FireRange>();
    const auto reAggro = group.GetComponentsAccess<Parameters::ReAggro>();

    const auto isAlive = _allRobots->HasTags<AliveTag>();
    const auto targetFlags = _allRobots->GetComponentsAccess<Modifications::Flags>();
    const auto targetPositions = _allRobots->GetComponentsAccess<Position>();
    const auto aimOffsets = _allRobots->GetComponentsAccess<AimPointOffset>();

    auto lost = Arena().CreateReducer<Entity, ReAggroTimer>(group.Length());
    auto inRange = Arena().CreateReducer<Entity, FireTargetPosition>(group.Length());
    auto outOfRange = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        const auto robot = group.Entities()[i];
        // The search needs the group's entities in ascending order. It gives -1 for a target that
        // no longer exists or lacks a required component.
        const int target = SliceExtensions::BinarySearchIndex(_allRobots->Entities(), targets[i].Value);
        if (target < 0 || !isAlive[target] || !targetFlags[target].IsTargetable()) {
            lost.Keep(true, robot, {reAggro[i].Delay});
            outOfRange.Keep(true, robot);
            continue;
        }
        // A range of 20 with a fraction of 0.25 and a term of 2 becomes 27. The squares are
        // compared, which saves a root, and a target at exactly 27 is out of range.
        const float range = rangeChanges[i].Data.Apply(ranges[i].Value);
        const bool isInRange = DistanceSquared(positions[i].Value, targetPositions[target].Value) < range * range;
        inRange.Keep(isInRange, robot, {AimPoint(targetPositions[target], aimOffsets[target])});
        outOfRange.Keep(!isInRange, robot);
    }

    auto& world = World();
    // `CurrentTarget` stays, so `HasTargetTag` has to go for it to stop counting. Dropping the
    // lock lets `TargetDetectionSystem` select the robot again, and the timer now holds the delay
    // instead of the full period.
    const auto [losers, delays] = lost.Deconstruct();
    world.RemoveTagComponents<LockedTargetTag>(losers);
    world.RemoveTagComponents<HasTargetTag>(losers);
    world.AddComponents<ReAggroTimer>(losers, delays, true);

    // Robots in range stop walking and get the target's present aim point. Those out of range keep
    // the point they had as their goal.
    const auto [shooters, aimPoints] = inRange.Deconstruct();
    world.AddTags<TargetInRangeTag>(shooters, true);
    world.RemoveTagComponents<MovingTag>(shooters);
    world.AddComponents<FireTargetPosition>(shooters, aimPoints, true);

    world.RemoveTagComponents<TargetInRangeTag>(outOfRange.Values());
}

Ecs::Group& TargetDetectionSystem::Select() {
    _targetsGroup = &CreateAliveRobotsGroup()
                         .RequireTag<TargetTag>()
                         .Require<CurrentTarget, Modifications::Flags, Position, AimPointOffset, Team>();
    return CreateAliveRobotsGroup()
        .RequireTag<ReAggroTag>()
        .Require<Parameters::ReAggro, Parameters::FireRange, Modifications::FireRange, Position, Team>()
        .ExcludeTag<LockedTargetTag>();
}

void TargetDetectionSystem::Process(Ecs::Group& group) {
    const auto candidates = _targetsGroup->Entities();
    // Returns before `ReAggroTag` is removed, so robots that are due stay due and look again in
    // the next step.
    if (candidates.IsEmpty()) {
        return;
    }
    auto& world = World();
    const auto positions = group.GetComponentsAccess<Position>();
    const auto teams = group.GetComponentsAccess<Team>();
    const auto reAggro = group.GetComponentsAccess<Parameters::ReAggro>();
    const auto hasTarget = group.HasTags<HasTargetTag>();

    const auto candidateFlags = _targetsGroup->GetComponents<Modifications::Flags>();
    const auto candidatePositions = _targetsGroup->GetComponents<Position>();
    const auto candidateOffsets = _targetsGroup->GetComponents<AimPointOffset>();
    const auto candidateTeams = _targetsGroup->GetComponents<Team>();
    const auto candidateTargets = _targetsGroup->GetComponents<CurrentTarget>();
    const auto isShooting = _targetsGroup->HasTags<TargetInRangeTag>();

    auto chosen = Arena().CreateReducer<Entity, CurrentTarget, FireTargetPosition>(group.Length());
    for (int i = 0; i < group.Length(); ++i) {
        const auto robot = group.Entities()[i];
        Entity best;
        Vector3 aimPoint{};
        float bestDistance = std::numeric_limits<float>::infinity();
        // The present target sets the distance to beat. Another enemy has to be strictly nearer to
        // replace it, so equal distances cause no switch.
        if (hasTarget[i]) {
            best = world.GetComponentOrDefault<CurrentTarget>(robot).Value;
            aimPoint = world.GetComponentOrDefault<Position>(best).Value;
            bestDistance = DistanceSquared(positions[i].Value, aimPoint);
        }
        for (int c = 0; c < candidates.Length(); ++c) {
            if (candidateTeams[c].Id == teams[i].Id || !candidateFlags[c].IsTargetable()) {
                continue;
            }
            const float distance = DistanceSquared(positions[i].Value, candidatePositions[c].Value);
            // A robot without a target notices enemies at any distance. One with a target at 15
            // and a radius of 10 ignores an enemy at 12, unless that enemy has it as a target in
            // range, but takes one at 8. `CurrentTarget` outlives a lost target, so it is believed
            // only together with `TargetInRangeTag`.
            const bool isNoticed = !hasTarget[i] || distance < reAggro[i].Radius * reAggro[i].Radius ||
                                   (isShooting[c] && candidateTargets[c].Value == robot);
            if (isNoticed && distance < bestDistance) {
                best = candidates[c];
                bestDistance = distance;
                aimPoint = AimPoint(candidatePositions[c], candidateOffsets[c]);
            }
        }
        // A robot that found nobody is left out of the writes below but still loses `ReAggroTag`,
        // so it waits for its timer before it looks again.
        chosen.Keep(best.IsValid(), robot, {best}, {aimPoint});
    }

    group.RemoveTags<ReAggroTag>();
    // The three lists run in parallel, so each robot gets its own target and aim point. A robot
    // that kept its target is written again too.
    const auto [robots, targets, aimPoints] = chosen.Deconstruct();
    world.AddComponents<CurrentTarget>(robots, targets, true);
    world.AddComponents<FireTargetPosition>(robots, aimPoints, true);
    world.AddTags<HasTargetTag>(robots, true);
}

}  // namespace Korvath::Battle
