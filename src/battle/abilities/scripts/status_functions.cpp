// The host functions that add, count and clear the status effects of a robot.
#include "battle/abilities/scripts/effect_expressions.h"
#include "battle/effects/status_effects.h"

namespace Korvath::Battle {
namespace {

// The effect expression is handed on unevaluated, while the robot, duration and resist flag are
// evaluated here. A missing duration is passed as 0 and a missing flag as false.
Node AddStatus(ScriptContext& script, const Arguments& tail) {
    script.ExpectAtLeast(tail, 2);
    ApplyStatusEffect(script, tail[1],
                      {
                          .ApplyType = StatusEffectApplicationType::Robot,
                          .Target = script.Robot(tail[0]),
                          .Duration = tail.Length() > 2 ? script.Float(tail[2]) : 0,
                          .IgnoreResist = tail.Length() > 3 && script.Bool(tail[3]),
                      });
    return {};
}

/// The arguments of counting and clearing. An unknown selector chooses neither kind.
struct StatusQuery {
    // The index is only read here; the functions that use the query turn it into an entity.
    // Without a selector both kinds stay chosen.
    int RobotIndex = 0;
    bool Buffs = true;
    bool Debuffs = true;

    StatusQuery(ScriptContext& script, const Arguments& tail) {
        script.ExpectAtLeast(tail, 1);
        RobotIndex = script.Int(tail[0]);
        if (tail.Length() > 1) {
            const auto selector = script.Evaluate(tail[1]);
            const bool both = selector.Text() == "#buff-and-debuff";
            Buffs = both || selector.Text() == "#buff";
            Debuffs = both || selector.Text() == "#debuff";
        }
    }

    // Both can be false only if a selector was given and not recognised, so callers may read
    // `tail[1]` for their message when this is false.
    [[nodiscard]] bool IsKnown() const { return Buffs || Debuffs; }
};

Node GetStatusEffectsCount(ScriptContext& script, const Arguments& tail) {
    const StatusQuery query(script, tail);
    StatusEffectsStats stats;
    // A robot without stats gives an empty node, before the selector is checked.
    if (!script.World().TryGetComponent(script.RobotAt(query.RobotIndex), stats)) {
        return {};
    }
    if (!query.IsKnown()) {
        script.Fail("GetStatusEffectsCount unknown tail[1]:" + tail[1].ToString());
    }
    // With 2 buffs and 3 debuffs, `#debuff` gives 3 and `#buff-and-debuff` gives 5.
    return Node::CreateInteger((query.Buffs ? stats.BuffsCount : 0) + (query.Debuffs ? stats.DebuffsCount : 0));
}

Node ClearStatusEffects(ScriptContext& script, const Arguments& tail) {
    const StatusQuery query(script, tail);
    if (!query.IsKnown()) {
        script.Fail("ClearStatusEffects unknown tail[1]:" + tail[1].ToString());
    }
    if (const auto items = script.World().GetBuffer<StatusEffectItem>(script.RobotAt(query.RobotIndex));
        items.IsValid()) {
        for (auto& item : items.Items()) {
            const auto traits = StatusEffects::GetEffectTraits(script.World(), item.EffectType);
            if ((query.Buffs && traits.IsBuff) || (query.Debuffs && traits.IsDebuff)) {
                // The item stays in the buffer with a negative time left, so the loop runs over a
                // buffer of constant length. The stats that GetStatusEffectsCount reads are not
                // changed here. Effects that are neither buff nor debuff are kept under every
                // selector.
                item.RemainingTime = -1;
            }
        }
    }
    return {};
}

}  // namespace

void DefineStatusFunctions(ScriptContext& script) {
    script.Define<AddStatus>("robot/add-status");
    script.Define<GetStatusEffectsCount>("robot/get-statuses-count");
    script.Define<ClearStatusEffects>("robot/clear-statuses");
}

}  // namespace Korvath::Battle
