/*
 * Applies the effects that living robots carry to their flags, speed, position, target and freshly
 * fired shots. Flags are only added here, so effects that share one do not undo each other. The
 * shot effects find their robots with `ShootersWith` and their projectiles with `JustFired`, so
 * they need the step's shots to be the last in the buffer and the `ScheduledShot` items to be
 * still there.
 */
#include "battle/effects/control_systems.h"

#include "battle/effects/stat_systems.h"
#include "battle/lifetime/lifetime.h"
#include "battle/robots/components.h"
#include "battle/shooting/components.h"
#include "battle/targeting/components.h"

namespace Korvath::Battle {

namespace {

template <typename Effect>
Ecs::Group& ShootersWith(Ecs::Group& robots) {
    return robots.RequireTag<EmittedTag>().Require<Effect>().template RequireBuffer<ProjectileData, ScheduledShot>();
}

// Counts one projectile for each scheduled shot: with 5 projectiles and 2 scheduled shots, the
// last 2 are returned. Callers change the projectiles through this slice.
Slice<ProjectileData> JustFired(Ecs::Group& shooters, int index) {
    return shooters.GetBuffer<ProjectileData>(index).Items().TakeLast(
        shooters.GetBuffer<ScheduledShot>(index).Length());
}

}  // namespace

Ecs::Group& EffectAirSupportSystem::Select() {
    return CreateAliveRobotsGroup().Require<EffectAirSupport, Modifications::Speed, Modifications::Flags>();
}

void EffectAirSupportSystem::Process(Ecs::Group& group) {
    EffectFlagsSystem::Apply(group, ModificationsFlags::Untargetable | ModificationsFlags::Disarmed);
    StatChanges::Apply<Modifications::Speed, EffectAirSupport>(group);
}

void EffectFlagsSystem::Apply(Ecs::Group& group, ModificationsFlags setFlags) {
    if (group.Length() == 0) {
        return;
    }
    const auto flags = group.GetComponentsAccess<Modifications::Flags>();
    for (int i = 0; i < group.Length(); ++i) {
        flags[i].Value |= setFlags;
    }
}

void EffectFlagsSystem::Initialize() {
    using enum ModificationsFlags;
    // The argument serves only to name the effect's type. A robot with several effects is in
    // several groups, and gets the flags of each.
    const auto robotsWith = [this]<typename Effect>(Effect) {
        return &CreateAliveRobotsGroup().Require<Effect, Modifications::Flags>();
    };
    _flagsByGroup = {
        {robotsWith(EffectStationary{}), Stationary},
        {robotsWith(EffectRooted{}), Stationary},
        {robotsWith(EffectStun{}), Stationary | Disarmed | Incapable},
        {robotsWith(EffectSilence{}), Incapable},
        {robotsWith(EffectBuffBlock{}), BuffImmune},
        {robotsWith(EffectDebuffBlock{}), DebuffImmune},
    };
}

void EffectFlagsSystem::Execute() {
    for (const auto& [group, flags] : _flagsByGroup) {
        Apply(*group, flags);
    }
}

Ecs::Group& EffectAttractToSystem::Select() {
    return CreateAliveRobotsGroup().Require<EffectAttractTo, Position, Radius>();
}

void EffectAttractToSystem::Process(Ecs::Group& group) {
    const auto pulls = group.GetComponentsAccess<EffectAttractTo>();
    const auto positions = group.GetComponentsAccess<Position>();
    const auto radii = group.GetComponentsAccess<Radius>();
    for (int i = 0; i < group.Length(); ++i) {
        const auto way = pulls[i].Position - positions[i].Value;
        const float distanceSquared = Engine::Maths::LengthSquared(way);
        const float nearest = pulls[i].MinDistance + radii[i].Value;
        // Compared as squares, so the root is taken only for robots that move, and the distance
        // cannot be zero where it divides. At speed 10, a step of 0.1 moves a robot by 1.
        if (distanceSquared > nearest * nearest) {
            positions[i].Value += way * (TimeDelta() * pulls[i].Speed) / std::sqrt(distanceSquared);
        }
    }
}

Ecs::Group& EffectProvokeSystem::Select() {
    return CreateAliveRobotsGroup().Require<EffectProvoke>();
}

void EffectProvokeSystem::Process(Ecs::Group& group) {
    // The effect is read as a `CurrentTarget`, so the two types must keep the same layout.
    group.AddComponents<CurrentTarget>(group.GetComponents<EffectProvoke>().Reinterpret<CurrentTarget>());
    World().AddTags<HasTargetTag>(group.Entities(), true);
    World().AddTags<LockedTargetTag>(group.Entities(), true);
}

Ecs::Group& EffectPunishSystem::Select() {
    return ShootersWith<EffectPunish>(CreateAliveRobotsGroup());
}

void EffectPunishSystem::Process(Ecs::Group& /*group*/) {
    // Punish does nothing to a shot, and the abilities that give it are balanced on that.
}

Ecs::Group& EffectBlindSystem::Select() {
    return ShootersWith<EffectBlind>(CreateAliveRobotsGroup());
}

void EffectBlindSystem::Process(Ecs::Group& group) {
    const auto effects = group.GetComponentsAccess<EffectBlind>();
    for (int i = 0; i < group.Length(); ++i) {
        auto& blind = effects[i];
        for (auto& projectile : JustFired(group, i)) {
            ++blind.ShotCounter;
            // With a step of 3, shots 3, 6 and 9 are marked. The first test also keeps a step of 0
            // out of the modulo. The counter lives in the effect, so the count goes on in later
            // runs.
            if (blind.BlindShotStep >= 1 && blind.ShotCounter % blind.BlindShotStep == 0) {
                projectile.Flags |= DamageTypeFlags::ShouldMiss;
            }
        }
    }
}

Ecs::Group& EffectOverloadSystem::Select() {
    return ShootersWith<EffectOverload>(CreateAliveRobotsGroup()).RequireBuffer<HealInfo>();
}

// A shot of 40 damage with a multiplier of 0.25 heals 10. The heal goes to `HealInfo`, which
// `HealingApplicationSystem` adds to durability, not to the shield.
void EffectOverloadSystem::Process(Ecs::Group& group) {
    const auto effects = group.GetComponentsAccess<EffectOverload>();
    const auto heals = group.GetBuffers<HealInfo>();
    auto healed = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        float total = 0;
        for (const auto& projectile : JustFired(group, i)) {
            const float heal = projectile.Damage * effects[i].DamageToShieldMultiplier;
            heals[i].Push({heal});
            total += heal;
        }
        healed.Keep(total > 0, group.Entities()[i]);
    }
    World().AddTags<HealedTag>(healed.Values(), true);
}

Ecs::Group& EffectSpecialShotSystem::Select() {
    return ShootersWith<EffectSpecialShot>(CreateAliveRobotsGroup());
}

void EffectSpecialShotSystem::Process(Ecs::Group& group) {
    const auto effects = group.GetComponentsAccess<EffectSpecialShot>();
    for (int i = 0; i < group.Length(); ++i) {
        auto& special = effects[i];
        for (auto& projectile : JustFired(group, i)) {
            // With a period of 3, a special shot sets the counter to 3 and leaves it at 2. Two
            // more shots bring it to 0, so every third shot is special.
            if (special.ShotsLeft == 0) {
                special.ShotsLeft = special.ShotPeriod;
                projectile.SpecialEffectHolder = special.EffectHolder;
                // The projectile gets a reference of its own, the counterpart of the one that
                // `ApplyHit` gives up for a hit.
                RefDependent::IncreaseRefCounter(World(), special.EffectHolder);
            }
            special.ShotsLeft = WrappingSubtract(special.ShotsLeft, 1);
        }
    }
}

}  // namespace Korvath::Battle
