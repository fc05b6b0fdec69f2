/*
 * Charges perks with energy and decides in which step they may start. Gains add to PerkEnergy
 * while PerkHasChargedTag is absent; the state system clamps the sum and sets that tag, which
 * stops the gains until the reset takes it away. The condition and launch systems then narrow the
 * candidate perks to those with both a charge and a request. The condition system has to come
 * first, because the launch system does not look at the charge itself. The automatic delay ends in
 * the same PerkLaunchRequestedTag.
 */
#include "battle/abilities/perk_systems.h"

#include "battle/abilities/components.h"
#include "battle/robots/parameters.h"
#include "battle/robots/perk_energy.h"
#include "battle/shooting/components.h"

namespace Korvath::Battle {
namespace {

/// Into [0, max]; NaN counts as `max`.
float Limit(float value, float max) {
    // A comparison with NaN is false, so `max` is chosen; std::min(value, max) would hand the NaN
    // on.
    return std::max(value < max ? value : max, 0.0f);
}

Ecs::Group& Charging(Ecs::Group& robots) {
    return robots.Require<PerkEnergy>().ExcludeTag<PerkHasChargedTag>();
}

Ecs::Group& CandidatePerks(Ecs::Group& group) {
    return group.RequireTag<IsPerkTag, AbilityCanBeActivatedTag>().Require<AbilityOwner>();
}

// Adds one gain for each item in the event buffer, unclamped: three kills at a gain of 20 add 60.
template <typename Event, typename Gain>
void GainPerEvent(Ecs::Group& group) {
    const auto events = group.GetBuffers<Event>();
    const auto gains = group.GetComponentsAccess<Gain>();
    const auto energies = group.GetComponentsAccess<PerkEnergy>();
    for (int i = 0; i < group.Length(); ++i) {
        // Widened first, so that an integer gain is multiplied in 64 bits.
        energies[i].Value += static_cast<float>(std::int64_t{events[i].Length()} * gains[i].Value);
    }
}

}  // namespace

Ecs::Group& PerkEnergyStateSystem::Select() {
    return Charging(CreateAliveRobotsGroup()).Require<Parameters::PerkEnergyMax>();
}

void PerkEnergyStateSystem::Process(Ecs::Group& group) {
    const auto energies = group.GetComponentsAccess<PerkEnergy>();
    const auto maxima = group.GetComponentsAccess<Parameters::PerkEnergyMax>();
    auto charged = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        const auto max = static_cast<float>(maxima[i].Value);
        // With a maximum of 100, 130 becomes 100 and counts as charged, while -5 becomes 0 and
        // does not. A robot whose maximum is 0 is charged at once.
        energies[i].Value = Limit(energies[i].Value, max);
        charged.Keep(energies[i].Value >= max, group.Entities()[i]);
    }
    World().AddTags<PerkHasChargedTag>(charged.Values(), true);
}

Ecs::Group& PerkEnergyGainPerAttackSystem::Select() {
    return Charging(CreateAliveRobotsGroup())
        .RequireTag<ShotTag>()
        .RequireBuffer<ScheduledShot>()
        .Require<PerkEnergyPerAttack>();
}

void PerkEnergyGainPerAttackSystem::Process(Ecs::Group& group) {
    GainPerEvent<ScheduledShot, PerkEnergyPerAttack>(group);
}

Ecs::Group& PerkEnergyGainPerDamageSystem::Select() {
    return Charging(CreateAliveRobotsGroup())
        .RequireBuffer<DamageAttemptInfo>()
        .Require<Parameters::PerkEnergyMax, Parameters::MaxDurability>();
}

// The attempts are summed and taken as a share of the maximum durability: 250 of 1000 with a
// maximum energy of 80 gives 0.25 * 80 = 20.
void PerkEnergyGainPerDamageSystem::Process(Ecs::Group& group) {
    const auto attempts = group.GetBuffers<DamageAttemptInfo>();
    const auto energies = group.GetComponentsAccess<PerkEnergy>();
    const auto maxima = group.GetComponentsAccess<Parameters::PerkEnergyMax>();
    const auto durabilities = group.GetComponentsAccess<Parameters::MaxDurability>();
    for (int i = 0; i < group.Length(); ++i) {
        float damage = 0;
        for (const auto& attempt : attempts[i].Items()) {
            damage += attempt.Value;
        }
        // One step gives at most a full charge, and a negative sum takes nothing away. A
        // durability of zero divides to infinity, or to NaN without damage, and both count as 1.
        energies[i].Value += Limit(damage / durabilities[i].Value, 1) * static_cast<float>(maxima[i].Value);
    }
}

Ecs::Group& PerkEnergyGainPerKillSystem::Select() {
    return Charging(CreateAliveRobotsGroup()).RequireBuffer<KilledInfo>().Require<PerkEnergyPerKill>();
}

void PerkEnergyGainPerKillSystem::Process(Ecs::Group& group) {
    GainPerEvent<KilledInfo, PerkEnergyPerKill>(group);
}

Ecs::Group& PerkEnergyGainPerSecondSystem::Select() {
    return Charging(CreateAliveRobotsGroup()).Require<PerkEnergyPerSecond>();
}

void PerkEnergyGainPerSecondSystem::Process(Ecs::Group& group) {
    const auto energies = group.GetComponentsAccess<PerkEnergy>();
    const auto gains = group.GetComponentsAccess<PerkEnergyPerSecond>();
    for (int i = 0; i < group.Length(); ++i) {
        energies[i].Value += TimeDelta() * static_cast<float>(gains[i].Value);
    }
}

Ecs::Group& PerkConditionSystem::Select() {
    return CandidatePerks(CreateGroup());
}

void PerkConditionSystem::Process(Ecs::Group& group) {
    const auto owners = group.GetComponentsAccess<AbilityOwner>();
    auto uncharged = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        uncharged.Keep(!World().HasTag<PerkHasChargedTag>(owners[i].RobotEntity), group.Entities()[i]);
    }
    World().RemoveTagComponents<AbilityCanBeActivatedTag>(uncharged.Values());
}

Ecs::Group& PerkLaunchSystem::Select() {
    return CandidatePerks(CreateGroup());
}

// Perks with a request are left alone and keep their candidate tag for AbilityActivationSystem.
// The others are collected together with their robots, since the two tag changes go to different
// entities.
void PerkLaunchSystem::Process(Ecs::Group& group) {
    const auto owners = group.GetComponentsAccess<AbilityOwner>();
    auto waiting = Arena().CreateReducer<Entity, Entity>(group.Length());
    for (int i = 0; i < group.Length(); ++i) {
        const auto robot = owners[i].RobotEntity;
        waiting.Keep(!World().HasTag<PerkLaunchRequestedTag>(robot), group.Entities()[i], robot);
    }
    const auto [perks, robots] = waiting.Deconstruct();
    World().AddTags<PerkReadyForLaunchTag>(robots, false);
    World().RemoveTagComponents<AbilityCanBeActivatedTag>(perks);
}

// Matches a perk only from its start until AbilityNeedResetTag is removed. Run outside that
// window, it would leave the charge unspent.
Ecs::Group& PerkResetSystem::Select() {
    return CreateGroup().RequireTag<IsPerkTag, AbilityNeedResetTag, AbilityIsActiveTag>().Require<AbilityOwner>();
}

void PerkResetSystem::Process(Ecs::Group& group) {
    // This relies on AbilityOwner holding nothing but an Entity.
    const auto robots = group.GetComponents<AbilityOwner>().Reinterpret<Entity>();
    std::ranges::sort(robots);
    World().AddComponents<PerkEnergy>(robots, true);
    // Without this tag the robot matches Charging again. The request goes too, or the next charge
    // would start the perk unasked.
    World().RemoveTagComponents<PerkHasChargedTag>(robots);
    World().RemoveTagComponents<PerkLaunchRequestedTag>(robots);
}

// Leaving out robots that have a timer keeps a running delay from starting over in each step.
Ecs::Group& AutoPerkStartSystem::Select() {
    return CreateAliveRobotsGroup()
        .RequireTag<PerkReadyForLaunchTag>()
        .Require<Parameters::AutoPerkDelay>()
        .ExcludeTag<PerkLaunchRequestedTag>()
        .Exclude<AutoPerkDelayTimer>();
}

void AutoPerkStartSystem::Process(Ecs::Group& group) {
    const auto delays = group.GetComponents<Parameters::AutoPerkDelay>();
    group.AddComponents<AutoPerkDelayTimer>(delays.Reinterpret<AutoPerkDelayTimer>());
}

Ecs::Group& AutoPerkTimerSystem::Select() {
    return CreateAliveRobotsGroup().Require<AutoPerkDelayTimer>().ExcludeTag<PerkLaunchRequestedTag>();
}

// The value goes on falling below zero, so a robot switched to automatic mode after the delay has
// passed launches without a further wait.
void AutoPerkTimerSystem::Process(Ecs::Group& group) {
    const auto timers = group.GetComponentsAccess<AutoPerkDelayTimer>();
    for (int i = 0; i < group.Length(); ++i) {
        timers[i].Value -= TimeDelta();
    }
}

Ecs::Group& AutoPerkLaunchSystem::Select() {
    return CreateAliveRobotsGroup()
        .RequireTag<AutoPerkActiveTag>()
        .Require<AutoPerkDelayTimer>()
        .ExcludeTag<PerkLaunchRequestedTag>();
}

// With a delay of 1 and steps of 0.25, the fourth decrease reaches 0 and makes the request. While
// that stands, AutoPerkStartSystem adds no new timer.
void AutoPerkLaunchSystem::Process(Ecs::Group& group) {
    const auto timers = group.GetComponentsAccess<AutoPerkDelayTimer>();
    auto due = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        due.Keep(timers[i].Value <= 0, group.Entities()[i]);
    }
    World().AddTags<PerkLaunchRequestedTag>(due.Values(), true);
    World().RemoveComponents<AutoPerkDelayTimer>(due.Values());
}

// Drops the rest of an interrupted delay, so that the next time the perk is ready the full delay
// runs again.
Ecs::Group& AutoPerkStopSystem::Select() {
    return CreateAliveRobotsGroup().Require<AutoPerkDelayTimer>().ExcludeTag<PerkReadyForLaunchTag>();
}

void AutoPerkStopSystem::Process(Ecs::Group& group) {
    group.RemoveComponents<AutoPerkDelayTimer>();
}

}  // namespace Korvath::Battle
