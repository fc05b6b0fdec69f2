/*
 * Fills the `ViewTransform` components with a blend of the battle's state before and after its
 * last step. The loop's `Execute` stores the share in the loop's data and runs the system, which
 * reads it there and applies it alike to position, move direction and fire target. The battle's
 * own components are only read.
 */
#include "app/battle/views/interpolation.h"

#include "app/battle/views/components.h"
#include "battle/movement/components.h"

namespace Korvath::App {
namespace {

using namespace Battle;

// Each `Previous` wraps a whole `Current`, hence its double `Value`. With 2 before, 6 now and a
// blend of 0.25, the shown value is 3.
template <typename Previous, typename Current, typename Shown>
void BlendColumn(Ecs::Group& group, float blend) {
    const auto previous = group.GetComponentsAccess<Previous>();
    const auto current = group.GetComponentsAccess<Current>();
    const auto shown = group.GetComponentsAccess<Shown>();
    for (int i = 0; i < group.Length(); ++i) {
        shown[i].Value = Engine::Maths::Lerp(previous[i].Value.Value, current[i].Value, blend);
    }
}

}  // namespace

InterpolationLoop& InterpolationLoop::Create(Ecs::World& world) {
    auto& loop = world.GetOrCreateLoop<InterpolationLoop>();
    loop.AddSystem<InterpolationSystem>();
    return loop;
}

void InterpolationLoop::Execute(float blend) {
    // Stored before the systems run, or they would blend with the share of the last call.
    LoopData.Blend = blend;
    LoopBase::Execute();
}

void InterpolationSystem::Initialize() {
    // An entity that lacks one of these components is left out, so one index fits all the columns
    // in `BlendColumn`.
    _group = &CreateGroup()
                  .RequireTag<InterpolatedTag>()
                  .Require<Position, MoveDirection, FireTargetPosition>()
                  .Require<Interpolation::Position, Interpolation::MoveDirection, Interpolation::FireTargetPosition>()
                  .Require<ViewTransform::Position, ViewTransform::MoveDirection, ViewTransform::FireTargetPosition>();
}

void InterpolationSystem::Execute() {
    const float blend = LoopData().Blend;
    BlendColumn<Interpolation::Position, Position, ViewTransform::Position>(*_group, blend);
    BlendColumn<Interpolation::MoveDirection, MoveDirection, ViewTransform::MoveDirection>(*_group, blend);
    BlendColumn<Interpolation::FireTargetPosition, FireTargetPosition, ViewTransform::FireTargetPosition>(*_group,
                                                                                                          blend);
}

}  // namespace Korvath::App
