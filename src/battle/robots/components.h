#pragma once

#include "battle/basics.h"

namespace Korvath::Battle {

KORVATH_BATTLE_TAG(RobotTag);
KORVATH_BATTLE_TAG(PlayerTag);
KORVATH_BATTLE_TAG(OpponentTag);
/// Takes part in the fight. The dead keep their other components until the wave is cleaned up.
KORVATH_BATTLE_TAG(AliveTag);

/// The battle is fought in the x-z plane.
struct Position {
    KORVATH_BATTLE_COMPONENT(Position);
    Vector3 Value{};
};

/// Of a body or a zone.
struct Radius {
    KORVATH_BATTLE_COMPONENT(Radius);
    float Value = 0;
};

/// Of two bodies that overlap, the lighter gives way more.
struct Weight {
    KORVATH_BATTLE_COMPONENT(Weight);
    float Value = 0;
};

/// Where the robot was placed, and facing which way.
struct Origin {
    KORVATH_BATTLE_COMPONENT(Origin);
    Vector3 Position{};
    Vector3 Direction{};
};

struct Team {
    KORVATH_BATTLE_COMPONENT(Team);
    static constexpr int PlayerTeam = 0;
    static constexpr int EnemyTeam = 1;
    int Id = 0;
};

/// Both are `Technologies` values.
struct TechnologyData {
    KORVATH_BATTLE_COMPONENT(TechnologyData);
    int Technology = 0;
    int AdvantageOver = 0;
};

/// Hit points. A killing hit can take them below zero.
struct Durability {
    KORVATH_BATTLE_COMPONENT(Durability);
    float Value = 0;
};

struct Shield {
    KORVATH_BATTLE_COMPONENT(Shield);
    float Value = 0;
};

/// What a shield effect has added, and the shield from before it.
struct AdditionalShield {
    KORVATH_BATTLE_COMPONENT(AdditionalShield);
    float AdditionalValue = 0;
    float OriginalValue = 0;
};

/// `ShieldFraction` is NaN for a robot without a shield.
struct RobotHealthStats {
    KORVATH_BATTLE_COMPONENT(RobotHealthStats);
    float DurabilityFraction = 0;
    float ShieldFraction = 0;
    float TotalHealthFraction = 0;
};

/// What a robot carries from one wave into the next.
namespace BattleState {

struct Durability {
    KORVATH_BATTLE_COMPONENT(BattleState.Durability);
    float Value = 0;
};

/// The next step puts the carried durability in place.
struct BattleStateApplyTag {
    KORVATH_BATTLE_RECORD(TagName, BattleState.BattleStateApplyTag);
};

}  // namespace BattleState

}  // namespace Korvath::Battle
