#pragma once

#include <functional>

#include "battle/effects/components.h"
#include "battle/effects/effects.h"
#include "battle/robots/parameters.h"
#include "ecs/world.h"

namespace Korvath::Battle {

/// Every way in which an effect gets onto a robot. An attempt is resisted, meets an immunity, is refused by a stronger
/// effect of its type, replaces one, or is added; only `EffectsDurationSystem` takes it off again.
///
/// A `ComponentType` has a meaning only in its own world, so the queries take that too.
namespace StatusEffects {

enum class InfluenceType { Negative, Positive, Neutral };

/// A zone renews its effects in every step, so they end this many seconds after the robot has left.
inline constexpr float ZoneEffectDuration = 0.1f;

/// Notes that the world has met the effect at `effectIndex` of `AllEffects`, under `effectType`.
void RegisterEffectType(Ecs::World& world, int effectIndex, ComponentType effectType);

/// Makes the effect known to the world, and returns its type there. Until then the queries below do not know it.
template <IStatusEffect T>
ComponentType SetEffectTraits(Ecs::World& world, const T& /*effect*/) {
    const auto type = world.GetComponentType<T>();
    RegisterEffectType(world, AllEffects::IndexOf<T>, type);
    return type;
}

/// Empty for a type that is no effect, or one that the world has not met.
[[nodiscard]] EffectTraits GetEffectTraits(Ecs::World& world, ComponentType effectType);
/// "EffectStun", or "unknown effect".
[[nodiscard]] std::string_view GetEffectName(Ecs::World& world, ComponentType effectType);
[[nodiscard]] bool GetIsVisible(Ecs::World& world, ComponentType effectType);
[[nodiscard]] InfluenceType GetInfluenceType(Ecs::World& world, ComponentType effectType);
/// The one of the three counters that an effect with these traits belongs to.
[[nodiscard]] int& CounterOf(StatusEffectsStats& stats, const EffectTraits& traits);

/// Rolls for a debuff; nothing else is ever resisted.
[[nodiscard]] bool HasResisted(Ecs::World& world, ComponentType type, int accuracy, Parameters::DebuffDefence defence);
/// Tells the presentation.
void LogResisted(Ecs::World& world, ComponentType type, Entity entity);
/// Rolls against the robot's own defence and reports a resist.
[[nodiscard]] bool TryResist(Ecs::World& world, Entity entity, ComponentType type, int efficiency);

template <IStatusEffect T>
[[nodiscard]] bool ShouldEffectBeReplaced(Ecs::World& world, Entity entity, const T& newEffect) {
    return world.GetComponentOrDefault<T>(entity).ShouldBeReplacedBy(newEffect);
}
/// The same for a new record that lies on another entity. A type that is no effect is replaced, with a warning.
[[nodiscard]] bool ShouldEffectBeReplaced(Ecs::World& world, Entity entity, ComponentType effectType,
                                          Entity effectHolder);

/// Starts or renews the effect's time; on true the caller must write the record. `comparator` is asked whether an
/// effect that the robot already carries gives way. The effect holds a reference on `dependentEntity`, if there is one.
[[nodiscard]] bool TryAddStatusEffect(Ecs::World& world, Entity entity, ComponentType effectType, float duration,
                                      const std::function<bool()>& comparator, Entity dependentEntity);

/// `efficiency` is that of whoever applies the effect.
template <IStatusEffect T>
void AddStatusEffect(Ecs::World& world, Entity entity, const T& effect, float duration, int efficiency,
                     bool ignoreResist, Entity dependentEntity = {}) {
    const auto type = SetEffectTraits(world, effect);
    if (!ignoreResist && TryResist(world, entity, type, efficiency)) {
        return;
    }
    const auto comparator = [&] { return ShouldEffectBeReplaced(world, entity, effect); };
    if (TryAddStatusEffect(world, entity, type, duration, std::cref(comparator), dependentEntity)) {
        world.AddComponent(entity, effect);
    }
}

/// Gives the robot the effect of a `SpecialShotHolder`.
void AddStatusEffectFromSpecialShot(Ecs::World& world, Entity entity, Entity effectEntity);
/// Gives the robot all effects of a zone, without a resist.
void AddStatusEffectsFromZone(Ecs::World& world, Entity entity, Entity zoneEntity);

}  // namespace StatusEffects

/// Marks the entity that keeps the effect of a special shot. That entity also carries a component of `EffectType`.
struct SpecialShotHolder {
    KORVATH_BATTLE_COMPONENT(SpecialShotHolder);
    ComponentType EffectType{};
    int Efficiency = 0;
    float Duration = 0;
    bool IgnoreResist = false;

    /// The caller adds the result and the effect to the holder entity.
    template <IStatusEffect T>
    [[nodiscard]] static SpecialShotHolder CreateInstance(Ecs::World& world, const T& effect, float duration,
                                                          int efficiency, bool ignoreResist) {
        return {StatusEffects::SetEffectTraits(world, effect), efficiency, duration, ignoreResist};
    }
};

}  // namespace Korvath::Battle
