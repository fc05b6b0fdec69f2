/*
 * Adds the values of stat effects to the modifications of the robots that carry them. A StatSystem
 * names its effects and stats as template arguments, keeps one group for each effect, and in each
 * step runs Apply for each pair of effect and stat. Overload resolution then picks the Add that
 * fits the fields of both types, so a pair that no overload fits does not compile.
 */
#pragma once

#include <array>

#include "battle/battle_system.h"
#include "battle/effects/effects.h"
#include "battle/robots/modifications.h"

namespace Korvath::Battle {

/// What each effect adds to each modification.
namespace StatChanges {

template <typename Stat, typename Effect>
    requires requires { &Effect::Term; }
void Add(Stat& stat, const Effect& effect) {
    // Signed overflow is undefined in C++, so the integer sum goes through WrappingAdd. A
    // weakening term is negative: 10 and -4 give 6.
    stat.Term = WrappingAdd(stat.Term, effect.Term);
}

// Needs a Fraction directly in the effect, so records that keep theirs inside Data, or under
// another name, fall to the overloads below.
template <typename Stat, typename Effect>
    requires requires {
        &Stat::Data;
        &Effect::Fraction;
    }
void Add(Stat& stat, const Effect& effect) {
    stat.Data.Fraction += effect.Fraction;
}

// This modification holds its Fraction itself and not in a Data member.
void Add(Modifications::Cooldown& stat, const auto& effect) {
    stat.Fraction += effect.Fraction;
}

// Tells speed records by the type of their Data. One such record feeds two stats, walking speed
// and fire rate, each from its own fraction.
template <typename T>
concept SpeedEffect = std::same_as<decltype(T::Data), EffectSpeedData>;

void Add(Modifications::Speed& stat, const SpeedEffect auto& effect) {
    stat.Data.Fraction += effect.Data.SpeedFraction;
}

void Add(Modifications::FireRate& stat, const SpeedEffect auto& effect) {
    stat.Data.Fraction += effect.Data.FireRateFraction;
}

inline void Add(Modifications::OutgoingDamage& stat, const EffectLastStand& effect) {
    stat.Data.Fraction += effect.OutgoingFraction;
}

// Serves both EffectLastStand and EffectVulnerable, as each has this field.
template <typename Effect>
    requires requires { &Effect::IncomingFraction; }
void Add(Modifications::IncomingDamage& stat, const Effect& effect) {
    stat.Data.Fraction += effect.IncomingFraction;
}

/// For every robot of the group.
template <typename Stat, typename Effect>
void Apply(Ecs::Group& group) {
    // Spares an empty group the two component lookups.
    if (group.Length() == 0) {
        return;
    }
    const auto stats = group.GetComponentsAccess<Stat>();
    const auto effects = group.GetComponentsAccess<Effect>();
    for (int i = 0; i < group.Length(); ++i) {
        Add(stats[i], effects[i]);
    }
}

}  // namespace StatChanges

/// Adds each of the effects, in their order, to all of the modifications. Nothing is clamped.
template <typename Effects, typename... Stats>
class StatSystem final : public BattleSystem {
    void Initialize() override {
        auto group = _groups.begin();
        // The zeroed record that ForEach passes only names the type. A robot joins a group if it
        // has the effect and all of the stats.
        Effects::ForEach([&]<typename Effect>(Effect) {
            *group++ = &CreateAliveRobotsGroup().template Require<Effect, Stats...>();
        });
    }

    void Execute() override {
        auto group = _groups.begin();
        // Must visit the effects in the same order as Initialize, since a group is matched to its
        // effect by place alone. A robot with both an up and a down effect is in both groups and
        // gets both: 0.3 and -0.1 add 0.2.
        Effects::ForEach([&]<typename Effect>(Effect) {
            (StatChanges::Apply<Stats, Effect>(**group), ...);
            // Moves on only after all stats are done, because they share the effect's group.
            ++group;
        });
    }

    std::array<Ecs::Group*, Effects::Count> _groups{};
};

using EffectDamageSystem = StatSystem<EffectList<EffectDamageUp, EffectDamageDown>, Modifications::OutgoingDamage>;
using EffectSpeedSystem =
    StatSystem<EffectList<EffectSpeedUp, EffectSpeedDown>, Modifications::Speed, Modifications::FireRate>;
using EffectRangeSystem = StatSystem<EffectList<EffectRangeUp, EffectRangeDown>, Modifications::FireRange>;
using EffectArmorSystem = StatSystem<EffectList<EffectArmorUp, EffectArmorDown>, Modifications::Armor>;
using EffectCooldownRechargeSystem =
    StatSystem<EffectList<EffectCooldownRechargeUp, EffectCooldownRechargeDown>, Modifications::Cooldown>;
using EffectLastStandSystem =
    StatSystem<EffectList<EffectLastStand>, Modifications::OutgoingDamage, Modifications::IncomingDamage>;
using EffectDeflectSystem = StatSystem<EffectList<EffectDeflectUp, EffectDeflectDown>, Modifications::Deflection>;
using EffectFireRateSystem = StatSystem<EffectList<EffectFireRateUp, EffectFireRateDown>, Modifications::FireRate>;
using EffectAccuracySystem = StatSystem<EffectList<EffectAccuracyUp, EffectAccuracyDown>, Modifications::Accuracy>;
using EffectArmorPiercingSystem =
    StatSystem<EffectList<EffectArmorPiercingUp, EffectArmorPiercingDown>, Modifications::ArmorPiercing>;
using EffectCritChanceSystem =
    StatSystem<EffectList<EffectCritChanceUp, EffectCritChanceDown>, Modifications::CritChance>;
using EffectVulnerableSystem = StatSystem<EffectList<EffectVulnerable>, Modifications::IncomingDamage>;

}  // namespace Korvath::Battle
