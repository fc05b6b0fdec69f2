/*
 * Turns an effect expression into a typed status effect and attaches it to a robot, a special
 * shot's holder or a zone. ApplyStatusEffect finds the keyword in a table built at compile time
 * from AllEffects; the entry's Apply fills the effect through the matching Read, then branches on
 * the application type. Script code inside the expression runs in the order in which Read asks for
 * the values. A special shot comes back into ApplyStatusEffect for the effect it carries, with its
 * holder as the target.
 */
#include "battle/abilities/scripts/effect_expressions.h"

#include <array>

#include <fmt/core.h>

#include "battle/effects/status_effects.h"
#include "battle/lifetime/lifetime.h"
#include "battle/zones/components.h"

namespace Korvath::Battle {
namespace {

/// The values that follow a keyword. Each is evaluated when it is read.
struct Values {
    ScriptContext& Script;
    const Node& Expression;

    // Indices count from 0 behind the keyword, so index 2 with one value given reports "at least 3
    // but was 1". Fail throws, so the access below is not reached then.
    [[nodiscard]] const Node& At(int index) const {
        if (index >= Expression.Tail.Length()) {
            Script.Fail(fmt::format("Invalid parameters count of {}. Expected at least {} but was {}",
                                    Expression.Text(), index + 1, Expression.Tail.Length()));
        }
        return Expression.Tail[index];
    }
    [[nodiscard]] float Float(int index) const { return Script.Float(At(index)); }
    [[nodiscard]] int Int(int index) const { return Numbers::Saturate(Float(index)); }
};

/// Fills the fields from the values, left to right.
template <typename... Fields>
void Fill(const Values& values, Fields&... fields) {
    // A Vector3 takes one value, itself a list of three numbers. The order of the fields in a call
    // to Fill is the script's format: swapping two changes what existing expressions mean.
    int index = 0;
    const auto fill = [&]<typename Field>(Field& field) {
        if constexpr (std::is_same_v<Field, Vector3>) {
            field = values.Script.Coords(values.At(index++));
        } else if constexpr (std::is_same_v<Field, int>) {
            field = values.Int(index++);
        } else {
            field = values.Float(index++);
        }
    };
    (fill(fields), ...);
}

template <typename DotData>
void ReadDot(const Values& values, DotData& data, float& damage) {
    // The optional third value names the damage type and is evaluated before the first two.
    // `damage` refers to a field of `data`, so one function serves relative and absolute damage.
    const auto typeName = values.Expression.Tail.Length() > 2 ? values.Script.String(values.At(2)) : Node();
    data.DamageTypeFlags = values.Script.FlagsOfDamageType(typeName.Text());
    data.Source = values.Script.Owner();
    Fill(values, damage, data.DamageRate);
}

Entity PrepareSpecialShotHolder(ScriptContext& script, const Node& carried, float carriedDuration) {
    const auto holder = WorldExtensions::CreateOneWaveEntity(script.World());
    // First, so that the holder is swept away also if the carried expression fails.
    script.World().AddComponent<RefDependent>(holder);
    ApplyStatusEffect(script, carried, {StatusEffectApplicationType::SpecialShot, holder, carriedDuration});
    return holder;
}

// What each effect reads. An effect with fields that is missing here does not compile.

template <typename Effect>
void Read(const Values& values, Effect& effect) {
    // The first matching branch wins at compile time: an effect with both a Term and a Fraction
    // would get only its Term. The overloads below are preferred to this template.
    if constexpr (requires { effect.Term; }) {
        Fill(values, effect.Term);
    } else if constexpr (requires { effect.Fraction; }) {
        Fill(values, effect.Fraction);
    } else if constexpr (requires { effect.Data.SpeedFraction; }) {
        Fill(values, effect.Data.SpeedFraction, effect.Data.FireRateFraction);
    } else {
        static_assert(std::is_empty_v<Effect>);
    }
}

// clang-format off
void Read(const Values& values, EffectVulnerable& effect) { Fill(values, effect.IncomingFraction); }
void Read(const Values& values, EffectOverload& effect) { Fill(values, effect.DamageToShieldMultiplier); }
void Read(const Values& values, EffectPunish& effect) { Fill(values, effect.ShieldDamageFactor); }
void Read(const Values& values, EffectShield& effect) { Fill(values, effect.ShieldDurability); }
void Read(const Values& values, EffectBlind& effect) { Fill(values, effect.BlindShotStep); }
void Read(const Values& values, EffectAbsorb& effect) { Fill(values, effect.HealFraction, effect.HealMax); }
void Read(const Values& values, EffectProtect& effect) { Fill(values, effect.Radius, effect.DamageFraction); }
void Read(const Values& values, EffectRegenUpHot& effect) { Fill(values, effect.Data.AbsoluteValue, effect.Data.Rate); }
void Read(const Values& values, EffectProvoke& effect) { effect.Source = values.Script.Owner(); }
// clang-format on

void Read(const Values& values, EffectLastStand& effect) {
    Fill(values, effect.OutgoingFraction, effect.IncomingFraction);
}

void Read(const Values& values, EffectAttractTo& effect) {
    Fill(values, effect.Position, effect.Speed, effect.MinDistance);
}

void Read(const Values& values, EffectBurningDot& effect) {
    ReadDot(values, effect.Data, effect.Data.RelativeDamageValue);
}

void Read(const Values& values, EffectBlackHoleDot& effect) {
    ReadDot(values, effect.Data, effect.Data.AbsoluteDamageValue);
}

void Read(const Values& values, EffectSpecialShot& effect) {
    // The carried expression stays unevaluated until ApplyStatusEffect reads it. With
    // `["#SpeedDown", -0.3, 0], 2, 5` behind the keyword, the holder gets the slowdown with a
    // duration of 2, and ShotPeriod becomes 5. That is read last, when the holder already exists.
    const auto& carried = values.At(0);
    effect.EffectHolder = PrepareSpecialShotHolder(values.Script, carried, values.Float(1));
    effect.ShotPeriod = values.Int(2);
}

template <IStatusEffect Effect>
void Apply(const Values& values, const EffectApplication& application) {
    const auto [applyType, target, duration, ignoreResist] = application;
    constexpr bool IsSpecialShot = std::is_same_v<Effect, EffectSpecialShot>;
    // A special shot carried by another is dropped before its values are read, so no second holder
    // is created and the nesting ends.
    if (IsSpecialShot && applyType == StatusEffectApplicationType::SpecialShot) {
        return;
    }

    Effect effect;
    Read(values, effect);
    Entity dependent;
    if constexpr (IsSpecialShot) {
        dependent = effect.EffectHolder;
    }

    auto& world = values.Script.World();
    const int efficiency = values.Script.OwnerDebuffEfficiency();
    switch (applyType) {
        case StatusEffectApplicationType::Robot:
            StatusEffects::AddStatusEffect(world, target, effect, duration, efficiency, ignoreResist, dependent);
            break;
        case StatusEffectApplicationType::SpecialShot:
            world.AddComponent(target,
                               SpecialShotHolder::CreateInstance(world, effect, duration, efficiency, ignoreResist));
            world.AddComponent(target, effect);
            break;
        case StatusEffectApplicationType::SpecialZone:
            world.AddComponent(target, effect);
            // A zone gets the effect itself as a component and, beside it, a list entry made from
            // its traits.
            world.RequireBuffer<SpecialZoneEffectList>(target).Push({StatusEffects::SetEffectTraits(world, effect)});
            break;
    }
}

struct Keyword {
    std::string_view Text;
    void (*Apply)(const Values& values, const EffectApplication& application);
};

template <typename... Effects>
constexpr auto KeywordsOf(EffectList<Effects...>) {
    // An effect left out of AllEffects is an unknown keyword to scripts. The last entry gives
    // EffectShield a second keyword that reads the same value.
    return std::array{Keyword{Effects::Keyword, Apply<Effects>}..., Keyword{"#ProvokeShield", Apply<EffectShield>}};
}

constexpr auto Keywords = KeywordsOf(AllEffects{});

}  // namespace

void ApplyStatusEffect(ScriptContext& script, const Node& expression, const EffectApplication& application) {
    // The match is exact. Without one the values are not evaluated either, so calls nested in them
    // do not run.
    const auto keyword = std::ranges::find(Keywords, expression.Text(), &Keyword::Text);
    if (keyword != Keywords.end()) {
        keyword->Apply({script, expression}, application);
    }
}

}  // namespace Korvath::Battle
