/*
 * Prepares robots for a step and sums up their health. The events of the last step are dropped,
 * robots tagged for a reset come alive with full values, stored durability replaces the full one,
 * and modifications return to zero before effects add to them. The systems meet only through tags
 * and components in the world, so their order matters: for a robot with both tags,
 * `BattleStateApplySystem` has to follow `ResetParametersSystem`, which would otherwise overwrite
 * the stored durability and revive the dead.
 */
#include "battle/robots/robot_systems.h"

#include <algorithm>
#include <cstring>

#include "battle/robots/components.h"
#include "battle/robots/modifications.h"
#include "battle/robots/parameters.h"
#include "battle/robots/perk_energy.h"
#include "battle/shooting/components.h"
#include "battle/targeting/components.h"

namespace Korvath::Battle {

namespace {

// Clears raw bytes, so member initializers play no part. This suits only trivially copyable
// components whose default is all zero, as those listed in `AllModifications` are.
template <typename Stat>
void ZeroInPlace(Ecs::Group& group) {
    const auto rows = group.GetComponentsAccess<Stat>();
    for (int i = 0; i < rows.Length(); ++i) {
        std::memset(&rows[i], 0, sizeof(Stat));
    }
}

// Each call expands over the whole list. A modification left out of `AllModifications` would be
// neither added nor zeroed here, and its effects would pile up from step to step.
template <typename... Stats>
struct ModificationSet {
    static void Require(Ecs::Group& group) { group.Require<Stats...>(); }
    static void Write(Ecs::Group& group) { (group.AddComponents<Stats>(), ...); }
    static void Zero(Ecs::Group& group) { (ZeroInPlace<Stats>(group), ...); }
};

using AllModifications =
    ModificationSet<Modifications::OutgoingDamage, Modifications::IncomingDamage, Modifications::Speed,
                    Modifications::FireRate, Modifications::FireRange, Modifications::Armor, Modifications::Cooldown,
                    Modifications::Deflection, Modifications::Accuracy, Modifications::ArmorPiercing,
                    Modifications::CritChance, Modifications::Flags>;

}  // namespace

// Whatever describes a single step belongs here. A leftover `ShotTag`, for example, would let a
// robot into `ProjectileEmissionSystem` with no shot due.
void ResetFrameSystem::Execute() {
    auto& world = World();
    world.ClearBuffers<DamageInfo>();
    world.ClearBuffers<HealInfo>();
    world.ClearBuffers<ScheduledShot>();
    world.ClearBuffers<KilledInfo>();
    world.ClearBuffers<DamageAttemptInfo>();

    world.DropTagTable<DamagedTag>();
    world.DropTagTable<HealedTag>();
    world.DropTagTable<ShotTag>();
    world.DropTagTable<EmittedTag>();
    world.DropTagTable<LockedTargetTag>();
    world.DropTagTable<PerkReadyForLaunchTag>();
}

Ecs::Group& ResetParametersSystem::Select() {
    return CreateGroup().RequireTag<Parameters::ResetTag>().Require<Parameters::MaxDurability, Parameters::MaxShield>();
}

// Removing the tag makes this happen once per reset, though the group is still read afterwards.
// `Reinterpret` copies no field by name: each maximum and its current value must have the same
// layout.
void ResetParametersSystem::Process(Ecs::Group& group) {
    group.RemoveTags<Parameters::ResetTag>();
    group.AddComponents<Durability>(group.GetComponents<Parameters::MaxDurability>().Reinterpret<Durability>());
    group.AddComponents<Shield>(group.GetComponents<Parameters::MaxShield>().Reinterpret<Shield>());
    group.AddComponents<PerkEnergy>();
    World().AddTags<AliveTag>(group.Entities(), true);
}

Ecs::Group& BattleStateApplySystem::Select() {
    return CreateGroup().RequireTag<BattleState::BattleStateApplyTag>().Require<BattleState::Durability>();
}

// Robots with less than `Epsilon` left lose `AliveTag` but keep their other components. The tag
// that selected them goes last, so the stored value is applied once.
void BattleStateApplySystem::Process(Ecs::Group& group) {
    const auto stored = group.GetComponents<BattleState::Durability>();
    group.AddComponents<Durability>(stored.Reinterpret<Durability>());

    auto dead = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        dead.Keep(stored[i].Value < Epsilon, group.Entities()[i]);
    }
    World().RemoveTagComponents<AliveTag>(dead.Values());
    group.RemoveTags<BattleState::BattleStateApplyTag>();
}

// The tag splits living robots into two separate groups, and `_written` is the part of `_toWrite`
// that has all the rows. A robot with the tag but without one of the components is in neither
// group and is not zeroed.
void ResetModificationsSystem::Initialize() {
    _toWrite = &CreateAliveRobotsGroup().ExcludeTag<Modifications::HasModifications>();
    _toZero = &CreateAliveRobotsGroup().RequireTag<Modifications::HasModifications>();
    AllModifications::Require(*_toZero);
    _written = &CreateAliveRobotsGroup().ExcludeTag<Modifications::HasModifications>();
    AllModifications::Require(*_written);
}

void ResetModificationsSystem::Execute() {
    if (_toWrite->Length() > 0) {
        // Once every robot to write has all its rows, as from its second step on, overwriting them is zeroing them
        // where they lie, without planning twelve merges.
        if (std::ranges::equal(_written->Entities(), _toWrite->Entities())) {
            // The lists are equal only if no robot lacks a row. With nine of ten complete, all ten
            // go through `Write` instead.
            AllModifications::Zero(*_written);
        } else {
            AllModifications::Write(*_toWrite);
        }
    }
    if (_toZero->Length() > 0) {
        AllModifications::Zero(*_toZero);
    }
}

Ecs::Group& StatsCollectingSystem::Select() {
    return CreateAliveRobotsGroup()
        .Require<Shield, Parameters::MaxShield, Durability, Parameters::MaxDurability, RobotHealthStats>();
}

// The total is weighted by the maxima and is not the mean of the two fractions. Durability 30 of
// 100 and shield 20 of 20 give 0.3 and 1, but a total of 50 / 120, about 0.42.
void StatsCollectingSystem::Process(Ecs::Group& group) {
    const auto shields = group.GetComponentsAccess<Shield>();
    const auto maxShields = group.GetComponentsAccess<Parameters::MaxShield>();
    const auto durabilities = group.GetComponentsAccess<Durability>();
    const auto maxDurabilities = group.GetComponentsAccess<Parameters::MaxDurability>();
    const auto stats = group.GetComponentsAccess<RobotHealthStats>();
    for (int i = 0; i < group.Length(); ++i) {
        stats[i] = {
            .DurabilityFraction = durabilities[i].Value / maxDurabilities[i].Value,
            .ShieldFraction = shields[i].Value / maxShields[i].Value,
            .TotalHealthFraction =
                (durabilities[i].Value + shields[i].Value) / (maxDurabilities[i].Value + maxShields[i].Value),
        };
    }
}

}  // namespace Korvath::Battle
