/*
 * Carries a shot from the clock to the hit in three stages. `ShootingTimerSystem` turns elapsed
 * time into `ScheduledShot` items, `ProjectileEmissionSystem` turns those into projectiles whose
 * numbers are fixed at launch, and `ProjectileCollisionSystem` counts down their flight and hands
 * the hits to its `DamageDealer`. The stages pass work on through buffers and tags on the shooter,
 * so within a step the timer has to run before the emission. Critical hits are rolled at launch
 * and deflection at landing.
 */
#include "battle/shooting/shooting_systems.h"

#include "battle/robots/components.h"
#include "battle/robots/modifications.h"
#include "battle/robots/parameters.h"
#include "battle/rolls.h"
#include "battle/shooting/components.h"
#include "battle/targeting/components.h"

namespace Korvath::Battle {

namespace {

// Takes whole periods out of the timer and leaves the rest for the next step. At 4 shots per
// second the period is 0.25: a timer of 0.1 and a step of 0.5 make 0.6, which gives shots of age
// 0.35 and 0.1, oldest first, and leaves 0.1. A timer exactly equal to the period still waits.
void ScheduleShots(float& timer, float timeDelta, float fireRate, Ecs::BufferAccess<ScheduledShot> shots) {
    const float period = 1 / fireRate;
    // Written as a negation so that NaN leaves here too, along with negative and infinite rates. A
    // rate of zero gives an infinite period and passes: time gathers, but no shot falls due.
    if (!(period > 0)) {
        return;
    }
    timer += timeDelta;
    // A period too short to show in the timer would never use it up.
    while (timer > period && timer - period < timer) {
        timer -= period;
        shots.Push({.Age = timer});
    }
}

// Uses the target's deflection at the moment of landing against the accuracy stored at launch.
// Deflection 30, a change of +10 and accuracy 15 leave 25 points, a chance of 0.25, or 0.2 if that
// is the cap. When accuracy is the higher, the chance is negative and `Succeeds` fails without a
// draw.
bool IsDeflected(Ecs::World& world, const ProjectileData& projectile) {
    if (HasFlag(projectile.Flags, DamageTypeFlags::IgnoreDeflect)) {
        return false;
    }
    const auto deflection = world.GetComponentOrDefault<Parameters::Deflection>(projectile.Target);
    const auto change = world.GetComponentOrDefault<Modifications::Deflection>(projectile.Target);
    const int percent = WrappingSubtract(WrappingAdd(deflection.Value, change.Term), projectile.Accuracy);
    return Rolls::Succeeds(Rolls::Deflections(), std::fmin(deflection.Cap, static_cast<float>(percent) / 100));
}

// Deflection is tested before `ShouldMiss`, so a shot bound to miss can still use up a draw.
// Swapping the two would change the later rolls of a seeded battle.
DamageInfo HitOf(Ecs::World& world, Entity shooter, const ProjectileData& projectile) {
    return {
        .Source = shooter,
        .Flags = projectile.Flags,
        .Value = projectile.Damage,
        .TechnologyAdvantageOver = projectile.TechnologyAdvantageOver,
        .ArmorPiercing = projectile.ArmorPiercing,
        .SpecialEffectHolder = projectile.SpecialEffectHolder,
        .IsMiss = IsDeflected(world, projectile) || HasFlag(projectile.Flags, DamageTypeFlags::ShouldMiss),
    };
}

}  // namespace

// Only the first group asks for a target in range. Once a robot has its timer, the second group
// keeps counting for it with or without a target.
void ShootingTimerSystem::Initialize() {
    _idleGroup =
        &CreateAliveRobotsGroup().RequireTag<TargetInRangeTag>().Require<CurrentTarget>().Exclude<ShootingTimer>();
    _group = &CreateAliveRobotsGroup()
                  .Require<ShootingTimer, Parameters::FireRate, Modifications::FireRate, Modifications::Flags>()
                  .RequireBuffer<ScheduledShot>();
}

// A disarmed robot is skipped entirely, so its timer stands still and it resumes with the time it
// had gathered. The others get `ShotTag` if at least one shot fell due.
void ShootingTimerSystem::Execute() {
    _idleGroup->AddComponents<ShootingTimer>();
    if (_group->Length() == 0) {
        return;
    }
    const auto timers = _group->GetComponentsAccess<ShootingTimer>();
    const auto rates = _group->GetComponentsAccess<Parameters::FireRate>();
    const auto rateChanges = _group->GetComponentsAccess<Modifications::FireRate>();
    const auto flags = _group->GetComponentsAccess<Modifications::Flags>();
    const auto shots = _group->GetBuffers<ScheduledShot>();
    auto shooters = ChooseAmong(*_group);
    for (int i = 0; i < _group->Length(); ++i) {
        if (!flags[i].IsDisarmed()) {
            ScheduleShots(timers[i].Value, TimeDelta(), rateChanges[i].Data.Apply(rates[i].Value), shots[i]);
            shooters.Keep(!shots[i].IsEmpty(), _group->Entities()[i]);
        }
    }
    World().AddTags<ShotTag>(shooters.Values(), true);
}

// Asking for `TargetInRangeTag` as well as `ShotTag` means that shots due without a target in
// range are not fired. They are not saved up either, since `ResetFrameSystem` clears the scheduled
// ones.
Ecs::Group& ProjectileEmissionSystem::Select() {
    return CreateAliveRobotsGroup()
        .RequireTag<ShotTag, TargetInRangeTag>()
        .Require<ShotCounter, Position, CurrentTarget, FireTargetPosition, TechnologyData, DamageTypes::Flags>()
        .Require<Parameters::ProjectileSpeed, Parameters::AttackDamage, Parameters::FireRate, Parameters::ArmorPiercing,
                 Parameters::Accuracy>()
        .Require<Modifications::CritChance, Modifications::OutgoingDamage, Modifications::ArmorPiercing,
                 Modifications::Accuracy>()
        .RequireBuffer<ScheduledShot>();
}

// The new buffers follow the order of the group's entities, so one index serves them and all the
// components.
void ProjectileEmissionSystem::Process(Ecs::Group& group) {
    const auto projectiles = World().RequireBuffers<ProjectileData>(group.Entities(), Arena(), true);
    const auto shots = group.GetBuffers<ScheduledShot>();
    const auto counters = group.GetComponentsAccess<ShotCounter>();
    const auto positions = group.GetComponentsAccess<Position>();
    const auto targets = group.GetComponentsAccess<CurrentTarget>();
    const auto aimPoints = group.GetComponentsAccess<FireTargetPosition>();
    const auto technologies = group.GetComponentsAccess<TechnologyData>();
    const auto weapons = group.GetComponentsAccess<DamageTypes::Flags>();
    const auto speeds = group.GetComponentsAccess<Parameters::ProjectileSpeed>();
    const auto attacks = group.GetComponentsAccess<Parameters::AttackDamage>();
    const auto rates = group.GetComponentsAccess<Parameters::FireRate>();
    const auto piercings = group.GetComponentsAccess<Parameters::ArmorPiercing>();
    const auto accuracies = group.GetComponentsAccess<Parameters::Accuracy>();
    const auto critChanges = group.GetComponentsAccess<Modifications::CritChance>();
    const auto damageChanges = group.GetComponentsAccess<Modifications::OutgoingDamage>();
    const auto piercingChanges = group.GetComponentsAccess<Modifications::ArmorPiercing>();
    const auto accuracyChanges = group.GetComponentsAccess<Modifications::Accuracy>();

    for (int i = 0; i < group.Length(); ++i) {
        // The roll stands outside the loop over shots, so a robot draws at most once per step.
        // `IgnoreCritChance` is tested first and spares the draw.
        const bool isCrit =
            !HasFlag(weapons[i].Value, DamageTypeFlags::IgnoreCritChance) &&
            Rolls::Succeeds(Rolls::CriticalHits(), attacks[i].CritChance + static_cast<float>(critChanges[i].Term));
        // The unmodified rate: shooting faster does not make each shot weaker.
        const float damage = damageChanges[i].Data.Apply(rates[i].Value > 0 ? attacks[i].Value / rates[i].Value : 0);
        // A speed that is not positive gives no flight time, so the projectile is due at its first
        // countdown.
        const float speed = speeds[i].Value;
        const float flightTime = speed > 0 ? glm::distance(positions[i].Value, aimPoints[i].Value) / speed : 0;

        // The counter grows before it is used, so a robot's first shot has id 1 and later ones
        // follow in ascending order. Subtracting the age counts the flight from the moment the
        // shot fell due: a flight of 0.5 seconds with age 0.1 has 0.4 left. An attack of 100 per
        // second at 4 shots per second does 25 damage, or 37.5 on a critical hit with a factor of
        // 0.5.
        for (const auto shot : shots[i].Items()) {
            projectiles[i].Push({
                .Id = ++counters[i].TotalShots,
                .TargetPosition = aimPoints[i].Value,
                .Target = targets[i].Value,
                .Speed = speed,
                .RemainingLifetime = flightTime - shot.Age,
                .Damage = isCrit ? damage * (1 + attacks[i].CritFactor) : damage,
                .ArmorPiercing = WrappingAdd(piercings[i].Value, piercingChanges[i].Term),
                .IsCrit = isCrit,
                .Accuracy = WrappingAdd(accuracies[i].Value, accuracyChanges[i].Term),
                .TechnologyAdvantageOver = technologies[i].AdvantageOver,
                .Flags = weapons[i].Value,
            });
        }
    }
    World().AddTags<EmittedTag>(group.Entities(), true);
}

// Selects by the buffer alone, so the projectiles of a dead shooter keep flying.
Ecs::Group& ProjectileCollisionSystem::Select() {
    return CreateGroup().RequireBuffer<ProjectileData>();
}

// Lands what is due and closes the gaps in the same buffer. With 0.3, 0.1 and 0.5 seconds left and
// a step of 0.2, the second projectile lands, and the first and third move to places 0 and 1.
void ProjectileCollisionSystem::Process(Ecs::Group& group) {
    auto& world = World();
    const auto buffers = group.GetBuffers<ProjectileData>();
    auto spent = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        const auto shooter = group.Entities()[i];
        const auto projectiles = buffers[i].Items();
        int inFlight = 0;
        for (auto& projectile : projectiles) {
            projectile.RemainingLifetime -= TimeDelta();
            if (projectile.RemainingLifetime > 0) {
                // `inFlight` never passes the projectile being read, so nothing unread is
                // overwritten and the ids stay in order.
                projectiles[inFlight++] = projectile;
            } else {
                _dealer.Deal(world, projectile.Target, HitOf(world, shooter, projectile));
            }
        }
        buffers[i].Resize(inFlight);
        spent.Keep(inFlight == 0, shooter);
    }
    // Emptied buffers are removed only after the loop, when `buffers` is no longer used. Victims
    // are tagged once all hits are dealt.
    world.RemoveBuffers<ProjectileData>(spent.Values());
    _dealer.TagVictims(world);
}

}  // namespace Korvath::Battle
