#pragma once

#include "battle/basics.h"

namespace Korvath::Battle {

enum class ModificationsFlags : std::int32_t {
    Stationary = 1,
    Disarmed = 2,
    /// Cannot use abilities.
    Incapable = 4,
    BuffImmune = 8,
    DebuffImmune = 16,
    Untargetable = 32,
};
KORVATH_BATTLE_FLAGS(ModificationsFlags)

/// This step's changes to a robot's parameters. Every step zeroes them, and the effects add themselves again.
namespace Modifications {

struct ModificationData {
    float Term = 0;
    float Fraction = 0;

    [[nodiscard]] constexpr float Apply(float value) const { return Term + (Fraction + 1) * value; }
};

/// The robot has all of the components below, so they can be zeroed in place.
struct HasModifications {
    KORVATH_BATTLE_RECORD(TagName, Modifications.HasModifications);
};

struct OutgoingDamage {
    KORVATH_BATTLE_COMPONENT(Modifications.OutgoingDamage);
    ModificationData Data{};
};

struct IncomingDamage {
    KORVATH_BATTLE_COMPONENT(Modifications.IncomingDamage);
    ModificationData Data{};
};

struct Speed {
    KORVATH_BATTLE_COMPONENT(Modifications.Speed);
    ModificationData Data{};
};

struct FireRate {
    KORVATH_BATTLE_COMPONENT(Modifications.FireRate);
    ModificationData Data{};
};

struct FireRange {
    KORVATH_BATTLE_COMPONENT(Modifications.FireRange);
    ModificationData Data{};
};

/// Extra speed of recharging.
struct Cooldown {
    KORVATH_BATTLE_COMPONENT(Modifications.Cooldown);
    float Fraction = 0;
};

struct Armor {
    KORVATH_BATTLE_COMPONENT(Modifications.Armor);
    int Term = 0;
};

struct Deflection {
    KORVATH_BATTLE_COMPONENT(Modifications.Deflection);
    int Term = 0;
};

struct Accuracy {
    KORVATH_BATTLE_COMPONENT(Modifications.Accuracy);
    int Term = 0;
};

struct ArmorPiercing {
    KORVATH_BATTLE_COMPONENT(Modifications.ArmorPiercing);
    int Term = 0;
};

/// Added to the chance as it is: 1 makes every shot critical.
struct CritChance {
    KORVATH_BATTLE_COMPONENT(Modifications.CritChance);
    int Term = 0;
};

struct Flags {
    KORVATH_BATTLE_COMPONENT(Modifications.Flags);
    ModificationsFlags Value{};

    [[nodiscard]] bool IsStationary() const { return HasFlag(Value, ModificationsFlags::Stationary); }
    [[nodiscard]] bool IsDisarmed() const { return HasFlag(Value, ModificationsFlags::Disarmed); }
    [[nodiscard]] bool IsIncapable() const { return HasFlag(Value, ModificationsFlags::Incapable); }
    [[nodiscard]] bool HasBuffImmune() const { return HasFlag(Value, ModificationsFlags::BuffImmune); }
    [[nodiscard]] bool HasDebuffImmune() const { return HasFlag(Value, ModificationsFlags::DebuffImmune); }
    [[nodiscard]] bool IsTargetable() const { return !HasFlag(Value, ModificationsFlags::Untargetable); }
};

}  // namespace Modifications

}  // namespace Korvath::Battle
