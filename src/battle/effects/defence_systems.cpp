/*
 * Raises shields for as long as an effect lasts, and redirects, returns or swallows pending hits.
 * `AdditionalShield` ties the two shield systems together: one adds it with the raise, the other
 * takes it off once the effect is gone. The other systems share the `DamageInfo` buffers and
 * `DamagedTag`, so their order matters: hits that one has moved or cleared are no longer there for
 * the next.
 */
#include "battle/effects/defence_systems.h"

#include "battle/effects/effects.h"
#include "battle/robots/components.h"
#include "battle/robots/parameters.h"

namespace Korvath::Battle {

Ecs::Group& EffectShieldSystem::Select() {
    return CreateAliveRobotsGroup().Require<EffectShield, Shield, Parameters::MaxShield>().Exclude<AdditionalShield>();
}

// A shield of 20 out of 100 with an effect of 50 becomes 70 out of 150, and 50 and 20 are
// remembered. The component added at the end takes the robot out of this group, so the raise
// happens once.
void EffectShieldSystem::Process(Ecs::Group& group) {
    const auto effects = group.GetComponentsAccess<EffectShield>();
    const auto shields = group.GetComponentsAccess<Shield>();
    const auto maxima = group.GetComponentsAccess<Parameters::MaxShield>();
    const auto raises = Arena().Take<AdditionalShield>(group.Length());
    for (int i = 0; i < group.Length(); ++i) {
        raises[i] = {.AdditionalValue = effects[i].ShieldDurability, .OriginalValue = shields[i].Value};
        shields[i].Value += effects[i].ShieldDurability;
        maxima[i].Value += effects[i].ShieldDurability;
    }
    group.AddComponents<AdditionalShield>(raises);
}

Ecs::Group& EffectAdditionalShieldEndedSystem::Select() {
    return CreateAliveRobotsGroup().Require<AdditionalShield, Shield, Parameters::MaxShield>().Exclude<EffectShield>();
}

void EffectAdditionalShieldEndedSystem::Process(Ecs::Group& group) {
    const auto raises = group.GetComponentsAccess<AdditionalShield>();
    const auto shields = group.GetComponentsAccess<Shield>();
    const auto maxima = group.GetComponentsAccess<Parameters::MaxShield>();
    for (int i = 0; i < group.Length(); ++i) {
        // Damage uses up the raise first. Of 70 that began as 20, a rest of 30 falls back to 20,
        // while a rest of 10 stays 10.
        shields[i].Value = std::fmin(shields[i].Value, raises[i].OriginalValue);
        maxima[i].Value -= raises[i].AdditionalValue;
    }
    group.RemoveComponents<AdditionalShield>();
}

Ecs::Group& EffectProtectSystem::Select() {
    _otherGroup =
        &CreateAliveRobotsGroup().RequireTag<DamagedTag>().Require<Position, Team>().RequireBuffer<DamageInfo>();
    return CreateAliveRobotsGroup().Require<EffectProtect, Position, Team>().RequireBuffer<DamageInfo>();
}

// Each victim goes to the first protector, in group order, that is on its team and has it within
// the radius. With a fraction of 0.5, a hit of 80 reaches the protector as 40.
void EffectProtectSystem::Process(Ecs::Group& group) {
    const auto victims = _otherGroup->Entities();
    if (victims.IsEmpty()) {
        return;
    }
    const auto victimTeams = _otherGroup->GetComponents<Team>();
    const auto victimPositions = _otherGroup->GetComponents<Position>();
    const auto victimHits = _otherGroup->GetBuffers<DamageInfo>();
    const auto isCovered = Arena().TakeClean<bool>(victims.Length());

    const auto effects = group.GetComponents<EffectProtect>();
    const auto teams = group.GetComponents<Team>();
    const auto positions = group.GetComponents<Position>();
    const auto hits = group.GetBuffers<DamageInfo>();
    const auto hasCovered = Arena().TakeClean<bool>(group.Length());

    for (int p = 0; p < group.Length(); ++p) {
        for (int v = 0; v < victims.Length(); ++v) {
            // A robot does not cover itself, which also keeps a buffer from being pushed onto
            // itself and then cleared.
            if (isCovered[v] || victims[v] == group.Entities()[p] || victimTeams[v].Id != teams[p].Id ||
                DistanceSquared(positions[p].Value, victimPositions[v].Value) > effects[p].Radius * effects[p].Radius) {
                continue;
            }
            for (auto& hit : victimHits[v].Items()) {
                hit.Value *= effects[p].DamageFraction;
            }
            hits[p].Push(victimHits[v].Items());
            victimHits[v].Clear();
            isCovered[v] = hasCovered[p] = true;
        }
    }
    // Removed before added, because a protector that was covered itself may have taken over hits
    // afterwards and needs the tag for them.
    World().RemoveTagComponents<DamagedTag>(Arena().TakeFiltered(victims, isCovered));
    World().AddTags<DamagedTag>(Arena().TakeFiltered(group.Entities(), hasCovered), true);
}

Ecs::Group& EffectReflectDamageSystem::Select() {
    return CreateAliveRobotsGroup().RequireTag<DamagedTag>().Require<EffectReflectDamage>().RequireBuffer<DamageInfo>();
}

void EffectReflectDamageSystem::Process(Ecs::Group& group) {
    const auto effects = group.GetComponents<EffectReflectDamage>();
    const auto hits = group.GetBuffers<DamageInfo>();
    for (int i = 0; i < group.Length(); ++i) {
        // By index, because dealing moves the items.
        for (int k = 0; k < hits[i].Length(); ++k) {
            const DamageInfo hit = hits[i][k];
            // Only base damage is returned, so two reflecting robots do not throw the same damage
            // back and forth. With a fraction of 0.3, a hit of 50 sends back 15 and itself stays
            // at 50.
            if (!hit.IsMiss && hit.Type == DamageType::Base && hit.Source.IsValid()) {
                _dealer.Deal(World(), hit.Source,
                             {.Source = group.Entities()[i],
                              .Type = DamageType::Reflected,
                              .Value = effects[i].Fraction * hit.Value});
            }
        }
    }
    // Tags each source once and empties the dealer's lists, so the next run looks up its victims
    // afresh.
    _dealer.TagVictims(World());
}

Ecs::Group& EffectAbsorbSystem::Select() {
    return CreateAliveRobotsGroup()
        .RequireTag<DamagedTag>()
        .Require<EffectAbsorb>()
        .RequireBuffer<DamageInfo, HealInfo>();
}

// Hits of 30 and 50 make 80, of which a fraction of 0.5 heals 40, or 25 if that is the maximum.
// Misses add nothing but are cleared with the rest.
void EffectAbsorbSystem::Process(Ecs::Group& group) {
    const auto effects = group.GetComponents<EffectAbsorb>();
    const auto hits = group.GetBuffers<DamageInfo>();
    const auto heals = group.GetBuffers<HealInfo>();
    for (int i = 0; i < group.Length(); ++i) {
        float total = 0;
        for (const auto& hit : hits[i].Items()) {
            total += hit.IsMiss ? 0 : hit.Value;
        }
        hits[i].Clear();
        heals[i].Push({std::fmin(total * effects[i].HealFraction, effects[i].HealMax)});
    }
    // The hits have become healing, so systems that select on `DamagedTag` must pass the robot by.
    group.RemoveTags<DamagedTag>();
    World().AddTags<HealedTag>(group.Entities(), true);
}

}  // namespace Korvath::Battle
