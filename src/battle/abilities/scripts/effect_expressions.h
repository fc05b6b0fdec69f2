#pragma once

#include "battle/abilities/scripts/script_context.h"
#include "battle/effects/components.h"

namespace Korvath::Battle {

/// Where the effect of an expression goes.
struct EffectApplication {
    StatusEffectApplicationType ApplyType{};
    /// A robot, the holder of a special shot, or a zone.
    Entity Target{};
    // A zone uses neither.
    float Duration = 0;
    bool IgnoreResist = false;
};

/// Applies an unevaluated effect expression, such as `["#SpeedDown", -0.3, 0]`. An unknown keyword does nothing.
void ApplyStatusEffect(ScriptContext& script, const Node& expression, const EffectApplication& application);

}  // namespace Korvath::Battle
