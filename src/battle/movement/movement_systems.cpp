/*
 * Moves robots and corrects where they end up. The interpolation systems first store the step's
 * starting values, then robots with `MovingTag` advance, and later in the step overlapping bodies
 * are pushed apart before the arena border confines them. That order matters: a push can carry a
 * robot over the border, and the clamp brings it back in the same step, though it may leave an
 * overlap for the next one. Robots with no target in range get `MovingTag` at the end and walk
 * from the next step on.
 */
#include "battle/movement/movement_systems.h"

#include "battle/movement/components.h"
#include "battle/robots/modifications.h"
#include "battle/robots/parameters.h"

namespace Korvath::Battle {

namespace {

/// A squared distance above the squared reach times this has a root above the reach, however both are rounded.
constexpr float ApartBeyondRounding = 1.0001f;

using Engine::Vector2;

/// The fastest that one neighbour can push a robot, in units per second.
constexpr float AntiCollisionSpeed = 10;

// A rotation about a pivot with its sine and cosine worked out once, so that one instance can turn
// many points cheaply.
class Turn {
public:
    Turn(Vector2 pivot, float degrees)
        : _pivot(pivot),
          _cos(static_cast<float>(std::cos(static_cast<double>(degrees * Engine::Maths::DegreesToRadians)))),
          _sin(static_cast<float>(std::sin(static_cast<double>(degrees * Engine::Maths::DegreesToRadians)))) {}

    Vector2 operator()(Vector2 point) const {
        const auto arm = point - _pivot;
        return Vector2{arm.x * _cos - arm.y * _sin, arm.x * _sin + arm.y * _cos} + _pivot;
    }

private:
    Vector2 _pivot;
    float _cos;
    float _sin;
};

/// The lower bound wins if the bounds cross, and NaN gives a bound.
float Confine(float value, float low, float high) {
    // For a body of radius 3 in an arena from 0 to 4 the bounds are 3 and 1, and the result is 3.
    // `fmin` and `fmax` return the other argument when one is NaN, so NaN becomes `high`;
    // `std::clamp` would pass it on and does not allow crossed bounds.
    return std::fmax(std::fmin(value, high), low);
}

template <typename Source, typename Copy>
void AddCopies(Ecs::Group& group) {
    // The source records are read as `Copy` without conversion, so both types must keep the same
    // layout. A field added to just one of them would break this.
    group.AddComponents<Copy>(group.GetComponents<Source>().template Reinterpret<Copy>());
}

}  // namespace

Ecs::Group& InterpolationInitializeSystem::Select() {
    // Once the three records are there the entity no longer matches, so it is set up only once.
    return CreateGroup()
        .RequireTag<InterpolatedTag>()
        .Require<Position, MoveDirection, FireTargetPosition>()
        .Exclude<Interpolation::Position, Interpolation::MoveDirection, Interpolation::FireTargetPosition>();
}

void InterpolationInitializeSystem::Process(Ecs::Group& group) {
    AddCopies<Position, Interpolation::Position>(group);
    AddCopies<MoveDirection, Interpolation::MoveDirection>(group);
    AddCopies<FireTargetPosition, Interpolation::FireTargetPosition>(group);
}

Ecs::Group& InterpolationShiftSystem::Select() {
    return CreateGroup()
        .Require<Position, MoveDirection, FireTargetPosition>()
        .Require<Interpolation::Position, Interpolation::MoveDirection, Interpolation::FireTargetPosition>();
}

void InterpolationShiftSystem::Process(Ecs::Group& group) {
    group.CopyComponents<Position, Interpolation::Position>();
    group.CopyComponents<MoveDirection, Interpolation::MoveDirection>();
    group.CopyComponents<FireTargetPosition, Interpolation::FireTargetPosition>();
}

Ecs::Group& MotionSystem::Select() {
    return CreateAliveRobotsGroup()
        .RequireTag<MovingTag>()
        .Require<Position, MoveDirection, Parameters::Speed, Modifications::Speed, Modifications::Flags>();
}

void MotionSystem::Process(Ecs::Group& group) {
    const auto positions = group.GetComponentsAccess<Position>();
    const auto directions = group.GetComponentsAccess<MoveDirection>();
    const auto speeds = group.GetComponentsAccess<Parameters::Speed>();
    const auto speedChanges = group.GetComponentsAccess<Modifications::Speed>();
    const auto flags = group.GetComponentsAccess<Modifications::Flags>();
    for (int i = 0; i < group.Length(); ++i) {
        if (!flags[i].IsStationary()) {
            // The direction is not normalised here, so its length scales the speed. With length 1,
            // a changed speed of 4 and a step of 0.05, the robot moves 0.2 units.
            positions[i].Value += directions[i].Value * (TimeDelta() * speedChanges[i].Data.Apply(speeds[i].Value));
        }
    }
}

Ecs::Group& AntiCollisionSystem::Select() {
    return CreateAliveRobotsGroup().Require<Weight, Position, Radius>();
}

void AntiCollisionSystem::Process(Ecs::Group& group) {
    const auto positions = group.GetComponents<Position>();
    const auto radii = group.GetComponents<Radius>();
    const auto weights = group.GetComponents<Weight>();
    // A step of 0.05 allows a push of 0.5 units for each robot of a pair. Pushes from several
    // neighbours add up, so a crowded robot can move further.
    const float limit = TimeDelta() * AntiCollisionSpeed;
    for (int i = 0; i < positions.Length(); ++i) {
        for (int j = i + 1; j < positions.Length(); ++j) {
            const auto delta = positions[i].Value - positions[j].Value;
            // Most pairs are apart by more than any rounding of a root could hide, and need none.
            const float reach = radii[i].Value + radii[j].Value;
            if (Engine::Maths::LengthSquared(delta) > reach * reach * ApartBeyondRounding) {
                continue;
            }
            const float distance = glm::length(delta);
            const float depth = radii[i].Value + radii[j].Value - distance;
            // Written as a negation so that a NaN depth is skipped too, as are bodies that just
            // touch.
            if (!(depth > 0)) {
                continue;
            }
            // Two bodies on the same point have no direction between them, so a fixed one is used
            // to part them.
            const auto away = distance > 0 ? delta / distance : Engine::Maths::Right;
            const float total = weights[i].Value + weights[j].Value;
            const auto pushBy = [&](Weight other) {
                // Each robot moves by the other's share of the weight. With weights 1 and 3 and a
                // depth of 0.4 the lighter moves 0.3 and the heavier 0.1, which just closes the
                // overlap unless the limit cuts it. Two weightless bodies share it equally.
                return away * std::fmin((total != 0 ? other.Value / total : 0.5f) * depth, limit);
            };
            positions[i].Value += pushBy(weights[j]);
            positions[j].Value -= pushBy(weights[i]);
        }
    }
    group.UpdateComponents<Position>(positions);
}

Vector2 ArenaBorderSystem::RotatePointAroundPivot(Vector2 point, Vector2 pivot, float angle) {
    return Turn(pivot, angle)(point);
}

void ArenaBorderSystem::Initialize() {
    _waves = &CreateGroup().Require<WaveData>();
    _robots = &CreateAliveRobotsGroup().Require<Position, Radius>();
}

void ArenaBorderSystem::Execute() {
    if (_waves->Length() == 0 || _robots->Length() == 0) {
        return;
    }
    // One arena is in force at a time, so only the first record is read.
    const WaveData wave = _waves->GetComponentsAccess<WaveData>()[0];
    const Vector2 pivot{wave.ArenaCenter.x, wave.ArenaCenter.z};
    // The borders hold for the unturned arena, so a position is turned back, confined and turned
    // forward again. With borders of -10 to 10 in x, an arena turned by 90 degrees about the
    // origin and a robot of radius 1 at (0, 12), the local point is (12, 0), is confined to (9, 0)
    // and returns as (0, 9).
    const Turn toArena(pivot, -wave.ArenaAngles.y);
    const Turn toWorld(pivot, wave.ArenaAngles.y);

    const auto positions = _robots->GetComponentsAccess<Position>();
    const auto radii = _robots->GetComponentsAccess<Radius>();
    for (int i = 0; i < _robots->Length(); ++i) {
        auto& position = positions[i].Value;
        const auto low = wave.ArenaBorders.Min + radii[i].Value;
        const auto high = wave.ArenaBorders.Max() - radii[i].Value;
        const auto local = toArena({position.x, position.z});
        const auto inside = toWorld({Confine(local.x, low.x, high.x), Confine(local.y, low.y, high.y)});
        // The `y` of the flat vector is the world's z; the height is left as it was.
        position.x = inside.x;
        position.z = inside.y;
    }
}

Ecs::Group& ContinueMotionSystem::Select() {
    return CreateAliveRobotsGroup().Require<MoveDirection, Team>().ExcludeTag<TargetInRangeTag, MovingTag>();
}

void ContinueMotionSystem::Process(Ecs::Group& group) {
    World().AddTags<MovingTag>(group.Entities(), true);
}

}  // namespace Korvath::Battle
