#pragma once

#include <string_view>

#include "battle/damage/components.h"

/// The first line of an effect record: its name, its keyword in scripts, its kind, and the condition under which
/// `another` record of the type takes the place of this one.
#define KORVATH_EFFECT(Name, keyword, kind, isReplaced)                                           \
    KORVATH_BATTLE_COMPONENT(Name);                                                               \
    static constexpr std::string_view Keyword = keyword;                                          \
    static constexpr EffectTraits Traits = EffectTraits::Of(#Name, EffectKind::kind);             \
    [[nodiscard]] constexpr bool ShouldBeReplacedBy([[maybe_unused]] const Name& another) const { \
        return isReplaced;                                                                        \
    }                                                                                             \
    static_assert(true)

namespace Korvath::Battle {

/// All kinds but `Hidden` are shown to the player. Only a debuff can be resisted.
enum class EffectKind { Buff, Debuff, Neutral, Hidden };

struct EffectTraits {
    std::string_view Name{};
    bool IsBuff = false;
    bool IsDebuff = false;
    bool IsVisible = false;

    [[nodiscard]] static constexpr EffectTraits Of(std::string_view name, EffectKind kind) {
        return {name, kind == EffectKind::Buff, kind == EffectKind::Debuff, kind != EffectKind::Hidden};
    }
};

/// A component that a robot carries while a status effect lasts.
template <typename T>
concept IStatusEffect = Ecs::IComponentData<T> && std::same_as<decltype(T::Traits), const EffectTraits>;

struct EffectSpeedData {
    float SpeedFraction = 0;
    float FireRateFraction = 0;
};

// In the next three, the rate is the seconds between two ticks, and the last field counts down to the next tick.

struct EffectAbsoluteDotData {
    float AbsoluteDamageValue = 0;
    float DamageRate = 0;
    Battle::DamageTypeFlags DamageTypeFlags{};
    Entity Source{};
    float TimeSinceLastDamage = 0;
};

struct EffectAbsoluteHotData {
    float AbsoluteValue = 0;
    float Rate = 0;
    Entity Source{};
    float Timer = 0;
};

struct EffectRelativeDotData {
    /// A fraction of the victim's maximum durability.
    float RelativeDamageValue = 0;
    float DamageRate = 0;
    Battle::DamageTypeFlags DamageTypeFlags{};
    Entity Source{};
    float TimeSinceLastDamage = 0;
};

// Stat changes. All are added to a modification, so a record that weakens holds a negative value.

struct EffectAccuracyUp {
    KORVATH_EFFECT(EffectAccuracyUp, "#AccuracyUp", Buff, another.Term >= Term);
    int Term = 0;
};

struct EffectAccuracyDown {
    KORVATH_EFFECT(EffectAccuracyDown, "#AccuracyDown", Debuff, another.Term <= Term);
    int Term = 0;
};

struct EffectArmorUp {
    KORVATH_EFFECT(EffectArmorUp, "#ArmorUp", Buff, another.Term >= Term);
    int Term = 0;
};

struct EffectArmorDown {
    KORVATH_EFFECT(EffectArmorDown, "#ArmorDown", Debuff, another.Term <= Term);
    int Term = 0;
};

struct EffectArmorPiercingUp {
    KORVATH_EFFECT(EffectArmorPiercingUp, "#ArmorPiercingUp", Buff, another.Term >= Term);
    int Term = 0;
};

struct EffectArmorPiercingDown {
    KORVATH_EFFECT(EffectArmorPiercingDown, "#ArmorPiercingDown", Debuff, another.Term <= Term);
    int Term = 0;
};

struct EffectCritChanceUp {
    KORVATH_EFFECT(EffectCritChanceUp, "#CritChanceUp", Buff, another.Term >= Term);
    int Term = 0;
};

struct EffectCritChanceDown {
    KORVATH_EFFECT(EffectCritChanceDown, "#CritChanceDown", Debuff, another.Term <= Term);
    int Term = 0;
};

struct EffectDeflectUp {
    KORVATH_EFFECT(EffectDeflectUp, "#DeflectUp", Buff, another.Term >= Term);
    int Term = 0;
};

struct EffectDeflectDown {
    KORVATH_EFFECT(EffectDeflectDown, "#DeflectDown", Debuff, another.Term <= Term);
    int Term = 0;
};

struct EffectCooldownRechargeUp {
    KORVATH_EFFECT(EffectCooldownRechargeUp, "#CooldownRechargeUp", Buff, another.Fraction >= Fraction);
    float Fraction = 0;
};

struct EffectCooldownRechargeDown {
    KORVATH_EFFECT(EffectCooldownRechargeDown, "#CooldownRechargeDown", Debuff, another.Fraction <= Fraction);
    float Fraction = 0;
};

struct EffectDamageUp {
    KORVATH_EFFECT(EffectDamageUp, "#DamageUp", Buff, another.Fraction >= Fraction);
    float Fraction = 0;
};

struct EffectDamageDown {
    KORVATH_EFFECT(EffectDamageDown, "#DamageDown", Debuff, another.Fraction <= Fraction);
    float Fraction = 0;
};

struct EffectFireRateUp {
    KORVATH_EFFECT(EffectFireRateUp, "#FireRateUp", Buff, another.Fraction >= Fraction);
    float Fraction = 0;
};

struct EffectFireRateDown {
    KORVATH_EFFECT(EffectFireRateDown, "#FireRateDown", Debuff, another.Fraction <= Fraction);
    float Fraction = 0;
};

struct EffectRangeUp {
    KORVATH_EFFECT(EffectRangeUp, "#RangeUp", Buff, another.Fraction >= Fraction);
    float Fraction = 0;
};

struct EffectRangeDown {
    KORVATH_EFFECT(EffectRangeDown, "#RangeDown", Debuff, another.Fraction <= Fraction);
    float Fraction = 0;
};

struct EffectSpeedUp {
    KORVATH_EFFECT(EffectSpeedUp, "#SpeedUp", Buff, another.Data.SpeedFraction >= Data.SpeedFraction);
    EffectSpeedData Data{};
};

struct EffectSpeedDown {
    KORVATH_EFFECT(EffectSpeedDown, "#SpeedDown", Debuff, another.Data.SpeedFraction <= Data.SpeedFraction);
    EffectSpeedData Data{};
};

struct EffectLastStand {
    KORVATH_EFFECT(EffectLastStand, "#LastStand", Neutral, another.OutgoingFraction >= OutgoingFraction);
    float OutgoingFraction = 0;
    float IncomingFraction = 0;
};

struct EffectVulnerable {
    KORVATH_EFFECT(EffectVulnerable, "#Vulnerable", Debuff, another.IncomingFraction >= IncomingFraction);
    float IncomingFraction = 0;
};

// Control

/// Stands still of its own will.
struct EffectStationary {
    KORVATH_EFFECT(EffectStationary, "#Stationary", Neutral, true);
};

/// Cannot walk.
struct EffectRooted {
    KORVATH_EFFECT(EffectRooted, "#Rooted", Debuff, true);
};

/// Cannot walk, shoot or use abilities.
struct EffectStun {
    KORVATH_EFFECT(EffectStun, "#Stun", Debuff, true);
};

/// Cannot use abilities.
struct EffectSilence {
    KORVATH_EFFECT(EffectSilence, "#Silence", Debuff, true);
};

struct EffectBuffBlock {
    KORVATH_EFFECT(EffectBuffBlock, "#BuffBlock", Debuff, true);
};

struct EffectDebuffBlock {
    KORVATH_EFFECT(EffectDebuffBlock, "#DebuffBlock", Buff, true);
};

/// Can neither shoot nor be targeted. Only the speed fraction counts.
struct EffectAirSupport {
    KORVATH_EFFECT(EffectAirSupport, "#AirSupport", Neutral, another.Data.SpeedFraction >= Data.SpeedFraction);
    EffectSpeedData Data{};
};

/// Must target `Source`.
struct EffectProvoke {
    KORVATH_EFFECT(EffectProvoke, "#Provoke", Debuff, true);
    Entity Source{};
};

/// Is pulled until its body is within `MinDistance` of the point.
struct EffectAttractTo {
    KORVATH_EFFECT(EffectAttractTo, "#AttractTo", Hidden, true);
    Vector3 Position{};
    float Speed = 0;
    float MinDistance = 0;
};

// Shots

/// Every `BlindShotStep`-th shot misses; below 1, none does.
struct EffectBlind {
    KORVATH_EFFECT(EffectBlind, "#Blind", Debuff, another.BlindShotStep <= BlindShotStep);
    int BlindShotStep = 0;
    int ShotCounter = 0;
};

/// Heals by this share of the damage of its own shots.
struct EffectOverload {
    KORVATH_EFFECT(EffectOverload, "#Overload", Neutral, another.DamageToShieldMultiplier >= DamageToShieldMultiplier);
    float DamageToShieldMultiplier = 0;
};

/// Every `ShotPeriod`-th shot carries the effect of a `SpecialShotHolder`; with no `ShotsLeft`, the next one.
struct EffectSpecialShot {
    KORVATH_EFFECT(EffectSpecialShot, "#SpecialShot", Hidden, another.ShotPeriod <= ShotPeriod);
    Entity EffectHolder{};
    int ShotPeriod = 0;
    int ShotsLeft = 0;
};

/// Carried, but without consequence.
struct EffectPunish {
    KORVATH_EFFECT(EffectPunish, "#Punish", Hidden, another.ShieldDamageFactor >= ShieldDamageFactor);
    float ShieldDamageFactor = 0;
};

// Defence

/// Scripts also know it as "#ProvokeShield".
struct EffectShield {
    KORVATH_EFFECT(EffectShield, "#ShieldRobot", Hidden, false);
    float ShieldDurability = 0;
};

/// Takes the hits of allies within `Radius` instead of them, scaled by `DamageFraction`.
struct EffectProtect {
    KORVATH_EFFECT(EffectProtect, "#Protect", Neutral, another.DamageFraction >= DamageFraction);
    float Radius = 0;
    float DamageFraction = 0;
};

/// Sends this share of each hit back, and still takes all of it.
struct EffectReflectDamage {
    KORVATH_EFFECT(EffectReflectDamage, "#ReflectDamage", Neutral, another.Fraction >= Fraction);
    float Fraction = 0;
};

/// Takes no damage and heals by a share of it, at most `HealMax` in a step.
struct EffectAbsorb {
    KORVATH_EFFECT(EffectAbsorb, "#Absorb", Neutral, another.HealFraction >= HealFraction);
    float HealFraction = 0;
    float HealMax = 0;
};

// Over time

struct EffectBurningDot {
    KORVATH_EFFECT(EffectBurningDot, "#BurningDot", Debuff,
                   another.Data.RelativeDamageValue >= Data.RelativeDamageValue);
    EffectRelativeDotData Data{};
};

struct EffectBlackHoleDot {
    KORVATH_EFFECT(EffectBlackHoleDot, "#BlackHoleDot", Hidden, true);
    EffectAbsoluteDotData Data{};
};

struct EffectRegenUpHot {
    KORVATH_EFFECT(EffectRegenUpHot, "#RegenUp", Buff, another.Data.AbsoluteValue >= Data.AbsoluteValue);
    EffectAbsoluteHotData Data{};
};

// Only the presentation reads these.

struct EffectVfxDamagePortal {
    KORVATH_EFFECT(EffectVfxDamagePortal, "#VfxDamagePortal", Hidden, false);
};

struct EffectVfxHealing {
    KORVATH_EFFECT(EffectVfxHealing, "#VfxHealing", Hidden, false);
};

template <IStatusEffect... Effects>
struct EffectList {
    static constexpr int Count = sizeof...(Effects);

    /// The place of `T` in the list.
    template <typename T>
    static constexpr int IndexOf = [] {
        int index = 0;
        static_cast<void>(((std::same_as<T, Effects> || (++index, false)) || ...));
        return index;
    }();

    /// Calls `visit` with a zeroed record of each type.
    template <typename Visitor>
    static constexpr void ForEach(Visitor visit) {
        (visit(Effects{}), ...);
    }
};

/// Every effect of the game. A new record joins the status rules by being listed here.
using AllEffects =
    EffectList<EffectAccuracyUp, EffectAccuracyDown, EffectArmorUp, EffectArmorDown, EffectArmorPiercingUp,
               EffectArmorPiercingDown, EffectCritChanceUp, EffectCritChanceDown, EffectDeflectUp, EffectDeflectDown,
               EffectCooldownRechargeUp, EffectCooldownRechargeDown, EffectDamageUp, EffectDamageDown, EffectFireRateUp,
               EffectFireRateDown, EffectRangeUp, EffectRangeDown, EffectSpeedUp, EffectSpeedDown, EffectLastStand,
               EffectVulnerable, EffectStationary, EffectRooted, EffectStun, EffectSilence, EffectBuffBlock,
               EffectDebuffBlock, EffectAirSupport, EffectProvoke, EffectAttractTo, EffectBlind, EffectOverload,
               EffectSpecialShot, EffectPunish, EffectShield, EffectProtect, EffectReflectDamage, EffectAbsorb,
               EffectBurningDot, EffectBlackHoleDot, EffectRegenUpHot, EffectVfxDamagePortal, EffectVfxHealing>;

}  // namespace Korvath::Battle
