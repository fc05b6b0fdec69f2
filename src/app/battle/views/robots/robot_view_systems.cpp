/*
 * Carries the battle's state and events over to the robots' views, once a frame. The factory
 * system gives a new robot a `RobotViewReference`; the later systems reach the view through it and
 * skip a robot while its view is still loading. When the robot dies, the alive check ends the view
 * and takes the reference away. Movement, targeting and status tags pass on the present state each
 * time, while shots and the effects of `RobotViewVfxSystem` follow from events. Those events are
 * read here but not cleared, except that a counter on the robot keeps a shot from being made
 * twice.
 */
#include "app/battle/views/robots/robot_view_systems.h"

#include "app/battle/views/robots/robot_view.h"
#include "battle/abilities/components.h"
#include "battle/effects/status_effects.h"
#include "battle/movement/components.h"
#include "battle/robots/modifications.h"

namespace Korvath::App {
namespace {

using namespace Battle;

/// Calls `visit(view, index)` for the robots of the group whose view has loaded.
template <typename Visit>
void ForEachView(Ecs::Group& group, Visit visit) {
    const auto references = group.GetManagedComponents<RobotViewReference>();
    for (int i = 0; i < group.Length(); ++i) {
        // The index goes along with the view, so that visitors can read other columns of the same
        // group. It counts robots of the group, not loaded views.
        if (auto* view = references[i]->TryGetView()) {
            visit(*view, i);
        }
    }
}

/// Calls `visit(view, robot, event)` for all that has happened to them since the last frame.
template <typename Event, typename Visit>
void ForEachEvent(Ecs::Group& group, Visit visit) {
    const auto events = group.GetBuffers<Event>();
    // Events of a robot whose view has not loaded are passed over, not kept for later.
    ForEachView(group, [&](RobotView& view, int i) {
        for (const auto& event : events[i].Items()) {
            visit(view, group.Entities()[i], event);
        }
    });
}

/// Calls `visit(view, ability, definitionIndex)` for the abilities of the group whose owner has a view.
template <typename Visit>
void ForEachAbility(Ecs::World& world, Ecs::Group& group, Visit visit) {
    const auto owners = group.GetComponentsAccess<AbilityOwner>();
    const auto definitions = group.GetComponentsAccess<AbilityDefinitionReference>();
    for (int i = 0; i < group.Length(); ++i) {
        std::shared_ptr<RobotViewReference> reference;
        // An ability is an entity of its own, so the view is found through its owner. The owner
        // may have no reference, or one that is still loading; `View` is dereferenced only after
        // both checks.
        if (world.TryGetManagedComponent(owners[i].RobotEntity, reference) && reference->IsLoaded()) {
            visit(*reference->View, group.Entities()[i], definitions[i].Index);
        }
    }
}

// True if at least one effect of the type is on the robot. A robot without the buffer carries
// none.
bool Carries(Ecs::World& world, Entity robot, ComponentType effect) {
    const auto effects = world.GetBuffer<StatusEffectItem>(robot);
    return effects.IsValid() && std::ranges::count(effects.Items(), effect, &StatusEffectItem::EffectType) > 0;
}

}  // namespace

Ecs::Group& RobotViewFactorySystem::Select() {
    // The reference alone takes a robot out of this group. The tag has to go as well, or a robot
    // that loses its reference at death would match again and ask for a new view.
    return CreateGroup().RequireTag<LoadRobotViewTag>().ExcludeManaged<RobotViewReference>();
}

void RobotViewFactorySystem::Process(Ecs::Group& group) {
    World().AddManagedComponents<RobotViewReference>(group.Entities(), true);
    group.RemoveTags<LoadRobotViewTag>();
}

Ecs::Group& RobotViewAliveCheckSystem::Select() {
    // Both tags are excluded: a robot with `ResetTag` is not alive yet, but it is not dead either.
    return CreateGroup().RequireManaged<RobotViewReference>().ExcludeTag<AliveTag, Parameters::ResetTag>();
}

void RobotViewAliveCheckSystem::Process(Ecs::Group& group) {
    // The views are reached through the references, so they must die before those are removed. A
    // robot whose view is still loading loses just its reference and leaves no wreck.
    ForEachView(group, [](RobotView& view, int) { view.Die(); });
    World().RemoveManagedComponents<RobotViewReference>(group.Entities());
}

Ecs::Group& RobotViewMovementSystem::Select() {
    return CreateGroup()
        .RequireManaged<RobotViewReference>()
        .Require<ViewTransform::Position, ViewTransform::MoveDirection, Parameters::Speed>();
}

void RobotViewMovementSystem::Process(Ecs::Group& group) {
    const auto positions = group.GetComponentsAccess<ViewTransform::Position>();
    const auto directions = group.GetComponentsAccess<ViewTransform::MoveDirection>();
    const auto speeds = group.GetComponentsAccess<Parameters::Speed>();
    const auto isMoving = group.HasTags<MovingTag>();
    ForEachView(group, [&](RobotView& view, int i) {
        // A robot has no modifications before its first step.
        const auto change = World().GetComponentOrDefault<Modifications::Speed>(group.Entities()[i]);
        view.SetPosition(positions[i].Value);
        // `Parameters::Speed` is what the robot can do, not what it does now, so without
        // `MovingTag` the legs get 0. The direction is still updated, so a standing robot finishes
        // its turn.
        view.SetSpeed(isMoving[i] ? change.Data.Apply(speeds[i].Value) : 0);
        view.UpdateDirection(directions[i].Value, TimeDelta());
    });
}

Ecs::Group& RobotViewTargetingSystem::Select() {
    return CreateGroup().RequireManaged<RobotViewReference>().Require<ViewTransform::FireTargetPosition>();
}

void RobotViewTargetingSystem::Process(Ecs::Group& group) {
    const auto targets = group.GetComponentsAccess<ViewTransform::FireTargetPosition>();
    // The tag is not required by the group: robots without a target have to come through here too,
    // so that their towers turn back to rest.
    const auto hasTarget = group.HasTags<HasTargetTag>();
    ForEachView(group, [&](RobotView& view, int i) {
        if (hasTarget[i]) {
            view.UpdateTargetPosition(targets[i].Value, TimeDelta());
        } else {
            view.ResetTargetPosition(TimeDelta());
        }
    });
}

Ecs::Group& RobotViewShootingSystem::Select() {
    // `RobotViewsFactory::Load` adds the counter as its last step, so a robot comes into this
    // group only after its view is set up.
    return CreateGroup()
        .RequireBuffer<ProjectileData>()
        .RequireManaged<RobotViewReference>()
        .Require<AnimatedShotCounter>();
}

void RobotViewShootingSystem::Process(Ecs::Group& group) {
    const auto projectiles = group.GetBuffers<ProjectileData>();
    const auto counters = group.GetComponentsAccess<AnimatedShotCounter>();
    ForEachView(group, [&](RobotView& view, int i) {
        const Shots shots = projectiles[i].Items();
        // The counter holds the highest id shown so far. The length is tested first, since an
        // empty buffer has no last shot. Past this point at least one shot is new.
        if (shots.Length() == 0 || shots[shots.Length() - 1].Id <= counters[i].Value) {
            return;
        }
        // The ids ascend, so the shots that have been shown come first.
        const auto firstNew = std::ranges::upper_bound(shots, counters[i].Value, {}, &ProjectileData::Id);
        // The number of shots already shown. With ids 4, 5, 6, 7 and a counter of 5 it is 2: 4 and
        // 5 are tracked, 6 and 7 are made, and the counter becomes 7.
        const auto tracked = static_cast<int>(firstNew - shots.begin());
        // Moved on only after the search above, which needs the old value.
        counters[i].Value = shots[shots.Length() - 1].Id;
        if (tracked > 0) {
            view.TrackShots(shots.Take(tracked), TimeDelta());
        }
        view.MakeShots(shots.TakeLast(shots.Length() - tracked));
    });
}

Ecs::Group& RobotViewStatusTagsSystem::Select() {
    return CreateAliveRobotsGroup().RequireManaged<RobotViewReference>().RequireBuffer<StatusTags>();
}

void RobotViewStatusTagsSystem::Process(Ecs::Group& group) {
    const auto tags = group.GetBuffers<StatusTags>();
    // The whole list is passed each time; the applicator works out which tags are new and which
    // have gone.
    ForEachView(group, [&](RobotView& view, int i) { view.UpdateStatusTags(tags[i].Items()); });
}

void RobotViewVfxSystem::Initialize() {
    // The first two groups hold abilities, which lead to a view through their owner. The other
    // four hold robots, which have the reference themselves.
    _abilitiesStarted =
        &CreateGroup().Require<AbilityOwner, AbilityDefinitionReference>().RequireTag<AbilityStartedTag>();
    _abilitiesStopped =
        &CreateGroup().Require<AbilityOwner, AbilityDefinitionReference>().RequireTag<AbilityStoppedTag>();
    _effectsAdded = &CreateGroup().RequireManaged<RobotViewReference>().RequireBuffer<StatusEffectAdded>();
    _effectsRemoved = &CreateGroup().RequireManaged<RobotViewReference>().RequireBuffer<StatusEffectRemoved>();
    _damaged = &CreateGroup().RequireManaged<RobotViewReference>().RequireBuffer<AppliedDamage>();
    _healed = &CreateGroup().RequireManaged<RobotViewReference>().RequireBuffer<AppliedHeal>();
}

// A frame can span several steps, in which something ends and begins again. So what still runs is never stopped.
void RobotViewVfxSystem::Execute() {
    ShowAbilities();
    ShowStatusEffects();
    ShowHitsAndHeals();
}

void RobotViewVfxSystem::ShowAbilities() {
    // Starts come before stops here and in `ShowStatusEffects`. Something that began and ended
    // within one frame is thus started and then stopped; the other way round, its effect would go
    // on playing.
    ForEachAbility(World(), *_abilitiesStarted, [&](RobotView& view, Entity, int definition) {
        view.OnAbilityStarted(_abilityNames.GetAbilityNameByIndex(definition));
    });
    ForEachAbility(World(), *_abilitiesStopped, [&](RobotView& view, Entity ability, int definition) {
        // An ability that stopped and started again within the frame has both tags but is active,
        // so its effect plays on.
        if (!World().HasTag<AbilityIsActiveTag>(ability)) {
            view.OnAbilityStopped(_abilityNames.GetAbilityNameByIndex(definition));
        }
    });
}

void RobotViewVfxSystem::ShowStatusEffects() {
    ForEachEvent<StatusEffectAdded>(*_effectsAdded, [&](RobotView& view, Entity, StatusEffectAdded added) {
        view.OnAddedStatusEffect(StatusEffects::GetEffectName(World(), added.Type));
    });
    ForEachEvent<StatusEffectRemoved>(
        *_effectsRemoved, [&](RobotView& view, Entity robot, StatusEffectRemoved removed) {
            // The type may still be on the robot, because it was added again or because there was
            // more than one of it. Its effect stops when the last one has gone.
            if (!Carries(World(), robot, removed.Type)) {
                view.OnRemovedStatusEffect(StatusEffects::GetEffectName(World(), removed.Type));
            }
        });
}

void RobotViewVfxSystem::ShowHitsAndHeals() {
    ForEachEvent<AppliedDamage>(*_damaged, [](RobotView& view, Entity, const AppliedDamage& damage) {
        // Damage over time can come in every step, and its status effect shows it already.
        if (damage.Type != DamageType::OverTime) {
            view.OnHit();
        }
    });
    ForEachEvent<AppliedHeal>(*_healed, [](RobotView& view, Entity, AppliedHeal heal) {
        // A heal that restored no durability shows nothing.
        if (heal.Durability > 0) {
            view.OnHealed();
        }
    });
}

}  // namespace Korvath::App
