/*
 * Turns damage and healing over time into items in the robots' DamageInfo and HealInfo buffers.
 * Each system selects living robots that carry its effect and hands Apply a function that decides
 * whether a tick is due and how large it is. Apply does the rest: it pushes the items and tags the
 * robots that got one.
 */
#include "battle/effects/over_time_systems.h"

#include <optional>

#include "battle/countdown.h"
#include "battle/effects/effects.h"
#include "battle/robots/parameters.h"

namespace Korvath::Battle {

namespace {

DamageInfo TickOf(const auto& dot, float damage) {
    // The OverTime type sets a tick apart from the direct hits that reflection answers.
    return {.Source = dot.Source, .Type = DamageType::OverTime, .Flags = dot.DamageTypeFlags, .Value = damage};
}

/// Pushes what `tick(data, index)` gives, if anything, and tags the robots that got an item.
template <typename Effect, typename Item, typename Tag>
void Apply(Ecs::World& world, Ecs::Group& group, NativeMemory::Reducer<Entity> ticked, auto tick) {
    const auto effects = group.GetComponentsAccess<Effect>();
    for (int i = 0; i < group.Length(); ++i) {
        // Called for each robot in every step, due or not, because the countdown in its effect
        // record advances inside the call.
        if (const std::optional<Item> item = tick(effects[i].Data, i)) {
            group.GetBuffer<Item>(i).Push(*item);
            ticked.Keep(true, group.Entities()[i]);
        }
    }
    // Tags go on in one call after the loop, and a robot without a due tick is not among the
    // values.
    world.AddTags<Tag>(ticked.Values(), true);
}

}  // namespace

Ecs::Group& EffectAbsoluteDotSystem::Select() {
    return CreateAliveRobotsGroup().Require<EffectBlackHoleDot>().RequireBuffer<DamageInfo>();
}

void EffectAbsoluteDotSystem::Process(Ecs::Group& group) {
    // The data comes by reference, so the countdown that IsDue works on is the one stored with the
    // robot.
    Apply<EffectBlackHoleDot, DamageInfo, DamagedTag>(World(), group, ChooseAmong(group), [&](auto& dot, int) {
        const bool isDue = IsDue(dot.TimeSinceLastDamage, TimeDelta(), dot.DamageRate);
        return isDue ? std::optional(TickOf(dot, dot.AbsoluteDamageValue)) : std::nullopt;
    });
}

Ecs::Group& EffectAbsoluteHotSystem::Select() {
    return CreateAliveRobotsGroup().Require<EffectRegenUpHot>().RequireBuffer<HealInfo>();
}

void EffectAbsoluteHotSystem::Process(Ecs::Group& group) {
    Apply<EffectRegenUpHot, HealInfo, HealedTag>(World(), group, ChooseAmong(group), [&](auto& hot, int) {
        return IsDue(hot.Timer, TimeDelta(), hot.Rate) ? std::optional(HealInfo{hot.AbsoluteValue}) : std::nullopt;
    });
}

Ecs::Group& EffectRelativeDotSystem::Select() {
    return CreateAliveRobotsGroup().Require<EffectBurningDot, Parameters::MaxDurability>().RequireBuffer<DamageInfo>();
}

void EffectRelativeDotSystem::Process(Ecs::Group& group) {
    const auto maxima = group.GetComponentsAccess<Parameters::MaxDurability>();
    Apply<EffectBurningDot, DamageInfo, DamagedTag>(World(), group, ChooseAmong(group), [&](auto& dot, int i) {
        const bool isDue = IsDue(dot.TimeSinceLastDamage, TimeDelta(), dot.DamageRate);
        // Uses the maximum and not the current durability, so ticks do not shrink as the robot
        // weakens: 2000 at a share of 0.05 gives 100.
        return isDue ? std::optional(TickOf(dot, maxima[i].Value * dot.RelativeDamageValue)) : std::nullopt;
    });
}

}  // namespace Korvath::Battle
