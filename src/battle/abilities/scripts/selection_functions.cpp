// The host functions that find robots and choose among them.
#include "battle/abilities/scripts/script_context.h"
#include "battle/effects/components.h"
#include "battle/robots/components.h"

namespace Korvath::Battle {
namespace {

using Bindings::Scripting::NodeType;

// Lists the robots near a center robot, which is named by its index on the stack. The center's
// team and position are read first, then each robot is tested for distance, side and being the
// center itself.
Node SelectRobots(ScriptContext& script, const Arguments& tail) {
    script.ExpectCount(tail, 3);
    const auto side = script.Evaluate(tail[0]);
    const auto index = script.Evaluate(tail[1]);
    const float reach = script.Float(tail[2]);
    script.ExpectType(NodeType::String, side);
    script.ExpectType(NodeType::Integer, index);
    // Every text but `#enemies` means the center's own team, and only `#allies-all` keeps the
    // center in the list.
    const bool wantsAllies = side.Text() != "#enemies";
    const bool wantsCenter = side.Text() == "#allies-all";
    const auto center = script.RobotAt(index.Value.Integer);
    const int team = script.Get<Team>(center).Id;
    const auto point = script.Get<Position>(center).Value;

    auto& robots = script.Robots();
    const auto positions = robots.GetComponentsAccess<Position>();
    const auto radii = robots.GetComponentsAccess<Radius>();
    const auto teams = robots.GetComponentsAccess<Team>();
    const auto arena = script.World().ViewArena();
    // The chosen robots lie in arena memory, so the result list has to be built before this scope
    // ends.
    const auto scope = arena.EnterScope();
    auto chosen = arena.CreateReducer<Entity>(robots.Length());
    for (int i = 0; i < robots.Length(); ++i) {
        const auto robot = robots.Entities()[i];
        // Not the square of the sum, as for zones: the radii in scripts are balanced against this bound.
        const bool isNear = DistanceSquared(point, positions[i].Value) < (radii[i].Value + reach) * reach;
        // With a reach of 4 and a radius of 1 the bound is (1 + 4) * 4 = 20, so a robot at a
        // distance of 4.4 is near (19.36) and one at 4.5 is not (20.25). A reach of 0 selects
        // nobody, as the comparison is strict.
        chosen.Keep(isNear && (teams[i].Id == team) == wantsAllies && (wantsCenter || robot != center), robot);
    }
    return script.CreateRobotList(chosen.Values());
}

/// The candidate whose key, times `sign`, is the greatest. The first wins a tie, and NaN never wins.
template <typename Key>
Node Best(const ScriptContext& script, const Arguments& candidates, float sign, Key keyOf) {
    // If no key beats this start, as when all are NaN, the first candidate is returned, so the
    // list must not be empty.
    float best = std::numeric_limits<float>::lowest();
    int chosen = 0;
    for (int i = 0; i < candidates.Length(); ++i) {
        const auto robot = script.RobotAt(Bindings::Scripting::Convert<int>(candidates[i]));
        if (const float key = sign * static_cast<float>(keyOf(robot)); key > best) {
            best = key;
            chosen = i;
        }
    }
    // The result is the candidate's own node, an index that other robot functions accept.
    return candidates[chosen];
}

Node RobotListSelect(ScriptContext& script, const Arguments& tail) {
    script.ExpectAtLeast(tail, 3);
    // The check comes before the evaluation, so the list must be given as an atom, such as a
    // variable's name.
    script.ExpectType(NodeType::Atom, tail[0]);
    const auto candidates = script.Evaluate(tail[0]).Tail;
    // An empty list gives an empty node. With fewer than two candidates the order and key are
    // neither evaluated nor checked.
    if (candidates.Length() < 2) {
        return candidates.Length() == 0 ? Node() : candidates[0];
    }

    const auto order = script.Evaluate(tail[1]);
    const auto key = script.Evaluate(tail[2]);
    if (order.Text() != "#min" && order.Text() != "#max") {
        script.Fail("RobotListSelect unknown tail[1]:" + tail[1].ToString());
    }
    // Negating the keys turns the search for the least into one for the greatest: health fractions
    // of 0.3 and 0.8 become -0.3 and -0.8, and the first wins.
    const auto bestBy = [&](auto keyOf) { return Best(script, candidates, order.Text() == "#max" ? 1 : -1, keyOf); };

    if (key.Text() == "#health-fraction") {
        return bestBy([&](Entity robot) { return script.Get<RobotHealthStats>(robot).TotalHealthFraction; });
    }
    if (key.Text() == "#distance") {
        // Distances are measured from the robot in the optional fourth argument, or else from the
        // owner. Squared distances keep the same order, so no root is needed.
        const auto from = script.Get<Position>(tail.Length() > 3 ? script.Robot(tail[3]) : script.Owner()).Value;
        return bestBy([&](Entity robot) { return DistanceSquared(from, script.Get<Position>(robot).Value); });
    }
    if (key.Text() == "#buffs-count") {
        return bestBy([&](Entity robot) { return script.Get<StatusEffectsStats>(robot).BuffsCount; });
    }
    if (key.Text() == "#debuffs-count") {
        return bestBy([&](Entity robot) { return script.Get<StatusEffectsStats>(robot).DebuffsCount; });
    }
    script.Fail("RobotListSelect unknown tail[2]:" + tail[2].ToString());
}

}  // namespace

void DefineSelectionFunctions(ScriptContext& script) {
    script.Define<SelectRobots>("robot/select-robots");
    script.Define<RobotListSelect>("robot-list/select");
}

}  // namespace Korvath::Battle
