/*
 * Carries pending damage and healing into the shields and durabilities of robots. Deferred items
 * join the pending ones, technology and armour rewrite the hits' `Value` in place, and the last
 * stage spends it. The rewrites count only if they come before that stage. `DamagedTag` and
 * `HealedTag` pick the robots to look at, so items on a robot without the tag are passed over.
 */
#include "battle/damage/damage_systems.h"

#include "battle/effects/status_effects.h"
#include "battle/lifetime/lifetime.h"
#include "battle/robots/components.h"
#include "battle/robots/modifications.h"

namespace Korvath::Battle {

namespace {

// Moves waiting items into the pending buffer and tags their owners. `Reinterpret` reads a
// deferred item as the item it wraps, which holds only while the wrapper has that one field.
template <typename Deferred, typename Pending, typename Tag>
void BringIn(Ecs::World& world, Ecs::Group& group) {
    if (group.Length() == 0) {
        return;
    }
    const auto deferred = group.GetBuffers<Deferred>();
    const auto pending = group.GetBuffers<Pending>();
    for (int i = 0; i < group.Length(); ++i) {
        pending[i].Push(deferred[i].Items().template Reinterpret<Pending>());
    }
    // Without this the entity would stay in the group, and the same items would come in again on
    // the next run.
    world.RemoveBuffers<Deferred>(group.Entities());
    world.AddTags<Tag>(group.Entities(), true);
}

/// An entity without the buffer is not interested.
template <typename Event>
void Report(Ecs::World& world, Entity entity, const Event& event) {
    if (const auto events = world.GetBuffer<Event>(entity); events.IsValid()) {
        events.Push(event);
    }
}

// The tolerance is a millionth of the larger magnitude, so 1000 and 999.9995 count as equal. The
// tiny floor makes two zeros equal, since a difference of 0 is not below a tolerance of 0. The
// negated test counts NaN as a change.
bool HasChanged(float before, float after) {
    const float tolerance =
        std::max(1e-6f * std::max(std::abs(before), std::abs(after)), 8 * std::numeric_limits<float>::denorm_min());
    return !(std::abs(after - before) < tolerance);
}

/// What a hit would do: the shield that it leaves, and the damage that gets through.
struct Impact {
    float Shield;
    float Damage;
};

// A shield of 30 hit for 50 gives {0, 20}, and one of 50 hit for 30 gives {20, 0}. Without a
// shield of at least `Epsilon`, or with `IgnoreShield`, the whole damage gets through and the
// shield stays as it is.
Impact StrikeShield(float shield, float damage, DamageTypeFlags flags) {
    if (!(shield >= Epsilon) || HasFlag(flags, DamageTypeFlags::IgnoreShield)) {
        return {shield, damage};
    }
    return shield - damage < Epsilon ? Impact{0, damage - shield} : Impact{shield - damage, 0};
}

// Writes through the two references, so the robot's next hit meets what this one left. A miss is
// reported but takes nothing.
void ApplyHit(Ecs::World& world, Entity robot, const DamageInfo& hit, Impact impact, float& shield, float& durability) {
    // The effect needs damage that got past the shield. The reference is given up for misses and
    // absorbed hits too, and only after the effect was added.
    if (hit.SpecialEffectHolder.IsValid()) {
        if (impact.Damage > 0 && !hit.IsMiss) {
            StatusEffects::AddStatusEffectFromSpecialShot(world, robot, hit.SpecialEffectHolder);
        }
        RefDependent::DecreaseRefCounter(world, hit.SpecialEffectHolder);
    }
    Report(world, robot, DamageAttemptInfo{impact.Damage});
    if (hit.IsMiss) {
        Report(world, robot, DamageMissed{hit.Source});
        return;
    }

    const float left = durability - impact.Damage;
    if (HasChanged(shield, impact.Shield) || HasChanged(durability, left)) {
        const bool isDead = left < Epsilon;
        Report(world, robot, AppliedDamage{shield - impact.Shield, durability - left, isDead, hit.Source, hit.Type});
        // Durability is not clamped at zero. With 10 left, hits of 15 and 5 give -5 and -10, so
        // both report a kill to their own source.
        if (isDead) {
            Report(world, hit.Source, KilledInfo{});
        }
    }
    shield = impact.Shield;
    durability = left;
}

}  // namespace

void DeferredApplicationSystem::Initialize() {
    _damageGroup = &CreateGroup().RequireBuffer<DeferredDamageInfo, DamageInfo>();
    _healGroup = &CreateGroup().RequireBuffer<DeferredHealInfo, HealInfo>();
}

void DeferredApplicationSystem::Execute() {
    BringIn<DeferredDamageInfo, DamageInfo, DamagedTag>(World(), *_damageGroup);
    BringIn<DeferredHealInfo, HealInfo, HealedTag>(World(), *_healGroup);
}

Ecs::Group& TechnologyAffectionSystem::Select() {
    return CreateAliveRobotsGroup().RequireTag<DamagedTag>().Require<TechnologyData>().RequireBuffer<DamageInfo>();
}

// The factor is the multiplier less one, so a multiplier of 1.25 turns a matching hit of 100 into
// 125.
void TechnologyAffectionSystem::Process(Ecs::Group& group) {
    const auto technologies = group.GetComponentsAccess<TechnologyData>();
    const auto hits = group.GetBuffers<DamageInfo>();
    for (int i = 0; i < group.Length(); ++i) {
        for (auto& hit : hits[i].Items()) {
            if (hit.TechnologyAdvantageOver == technologies[i].Technology &&
                !HasFlag(hit.Flags, DamageTypeFlags::IgnoreTechnology)) {
                hit.Value *= 1 + _technologyAdvantageFactor;
            }
        }
    }
}

Ecs::Group& DamageCalculationSystem::Select() {
    return CreateAliveRobotsGroup()
        .RequireTag<DamagedTag>()
        .Require<Parameters::Armor, Modifications::Armor>()
        .RequireBuffer<DamageInfo>();
}

// Armour of 100 pierced by 40 leaves 60. With a coefficient of 0.01 the multiplier is 1 / 1.6 =
// 0.625, and a hit of 200 becomes 125. Armour pushed below zero counts as zero, so it does not
// strengthen hits.
void DamageCalculationSystem::Process(Ecs::Group& group) {
    const auto armors = group.GetComponentsAccess<Parameters::Armor>();
    const auto armorChanges = group.GetComponentsAccess<Modifications::Armor>();
    const auto hits = group.GetBuffers<DamageInfo>();
    for (int i = 0; i < group.Length(); ++i) {
        for (auto& hit : hits[i].Items()) {
            const int armor = HasFlag(hit.Flags, DamageTypeFlags::IgnoreArmor)
                                  ? 0
                                  : WrappingAdd(armors[i].Value, armorChanges[i].Term);
            const auto unpierced = static_cast<float>(std::max(0, WrappingSubtract(armor, hit.ArmorPiercing)));
            // With fmin and fmax, NaN gives the bound.
            const float multiplier =
                std::fmax(armors[i].MinMultiplier, std::fmin(1.0f, 1 / (1 + armors[i].Coefficient * unpierced)));
            hit.Value = std::fmax(hit.Value * multiplier, 0.0f);
        }
    }
}

Ecs::Group& HealingApplicationSystem::Select() {
    return CreateAliveRobotsGroup()
        .RequireTag<HealedTag>()
        .Require<Durability, Parameters::MaxDurability>()
        .RequireBuffer<HealInfo, AppliedHeal>();
}

// Each heal builds on the one before, and only the part that fits is reported. At 90 of 100, heals
// of 15 and 5 are reported as 10 and 0.
void HealingApplicationSystem::Process(Ecs::Group& group) {
    const auto durabilities = group.GetComponentsAccess<Durability>();
    const auto maxima = group.GetComponentsAccess<Parameters::MaxDurability>();
    const auto heals = group.GetBuffers<HealInfo>();
    const auto applied = group.GetBuffers<AppliedHeal>();
    for (int i = 0; i < group.Length(); ++i) {
        float& durability = durabilities[i].Value;
        for (const auto heal : heals[i].Items()) {
            const bool overflows = durability + heal.Value > maxima[i].Value;
            applied[i].Push({overflows ? maxima[i].Value - durability : heal.Value});
            durability = overflows ? maxima[i].Value : durability + heal.Value;
        }
    }
}

Ecs::Group& DamageApplicationSystem::Select() {
    return CreateAliveRobotsGroup()
        .RequireTag<DamagedTag>()
        .Require<Durability, Shield, Modifications::IncomingDamage>()
        .RequireBuffer<DamageInfo>();
}

void DamageApplicationSystem::Process(Ecs::Group& group) {
    const auto shields = group.GetComponents<Shield>();
    const auto durabilities = group.GetComponents<Durability>();
    const auto damageChanges = group.GetComponents<Modifications::IncomingDamage>();
    const auto hits = group.GetBuffers<DamageInfo>();
    auto untouched = ChooseAmong(group);
    auto dead = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        const auto robot = group.Entities()[i];
        for (const auto& hit : hits[i].Items()) {
            const auto impact = StrikeShield(shields[i].Value, damageChanges[i].Data.Apply(hit.Value), hit.Flags);
            ApplyHit(World(), robot, hit, impact, shields[i].Value, durabilities[i].Value);
        }
        // `DamagedTag` stays only on robots with at least one hit that was no miss, even if the
        // shield took it all.
        untouched.Keep(std::ranges::all_of(hits[i].Items(), &DamageInfo::IsMiss), robot);
        dead.Keep(durabilities[i].Value < Epsilon, robot);
    }
    World().RemoveTagComponents<DamagedTag>(untouched.Values());
    group.UpdateComponents<Shield>(shields);
    group.UpdateComponents<Durability>(durabilities);
    World().RemoveTagComponents<AliveTag>(dead.Values());
}

}  // namespace Korvath::Battle
