// The host functions that read or change one robot. Each reads all its arguments, in order, before it looks the robot
// up, since an argument may put robots on the stack.
#include "battle/abilities/scripts/script_context.h"
#include "battle/effects/components.h"
#include "battle/robots/components.h"
#include "battle/robots/parameters.h"
#include "battle/shooting/components.h"
#include "battle/slice_extensions.h"
#include "battle/targeting/components.h"

namespace Korvath::Battle {
namespace {

template <typename Tag>
Node HasTag(ScriptContext& script, const Arguments& tail) {
    script.ExpectCount(tail, 1);
    return Node::CreateBoolean(script.World().HasTag<Tag>(script.Robot(tail[0])));
}

// The member is a template argument, so a further fraction needs only a line in
// DefineRobotFunctions.
template <float RobotHealthStats::* Fraction>
Node GetFraction(ScriptContext& script, const Arguments& tail) {
    script.ExpectCount(tail, 1);
    return Node::CreateFloat(script.Get<RobotHealthStats>(script.Robot(tail[0])).*Fraction);
}

// Gives all parameter types one signature, so that the table in GetStat can hold plain function
// pointers.
template <typename Parameter>
float ValueOf(const ScriptContext& script, Entity robot) {
    return script.Get<Parameter>(robot).Value;
}

Node GetStat(ScriptContext& script, const Arguments& tail) {
    static constexpr std::pair<std::string_view, float (*)(const ScriptContext&, Entity)> Stats[] = {
        {"#max-shield", ValueOf<Parameters::MaxShield>},
        {"#max-durability", ValueOf<Parameters::MaxDurability>},
        {"#base-attack-damage", ValueOf<Parameters::AttackDamage>},
        {"#base-speed", ValueOf<Parameters::Speed>},
        {"#base-range", ValueOf<Parameters::FireRange>},
    };
    script.ExpectCount(tail, 2);
    // Scripts name a robot by its index on the robots stack, where 0 is the owner. RobotAt turns
    // the index into an entity and fails if it lies outside the stack.
    const int robot = script.Int(tail[0]);
    const auto stat = script.String(tail[1]);
    for (const auto& [keyword, read] : Stats) {
        if (keyword == stat.Text()) {
            // The robot is looked up only for a known stat, so if both arguments are wrong, the
            // stat is what gets reported.
            return Node::CreateFloat(read(script, script.RobotAt(robot)));
        }
    }
    // The message shows the argument itself, not the value it evaluated to.
    script.Fail("GetStat unknown tail[1]:" + tail[1].ToString());
}

Node GetRobotCoords(ScriptContext& script, const Arguments& tail) {
    script.ExpectAtLeast(tail, 1);
    const int robot = script.Int(tail[0]);
    const auto selector = tail.Length() > 1 ? script.String(tail[1]) : Node();
    // The length is tested first, so the empty selector is not compared when a script passes only
    // the robot.
    if (tail.Length() == 1 || selector.Text() == "#position") {
        return script.CreateCoordsNode(script.Get<Position>(script.RobotAt(robot)).Value);
    }
    if (selector.Text() == "#origin") {
        return script.CreateCoordsNode(script.Get<Origin>(script.RobotAt(robot)).Position);
    }
    script.Fail("GetRobotCoords unknown selector: " + selector.ToString());
}

/// It looks along the whole ray, also beyond the target.
Node IsPathClear(ScriptContext& script, const Arguments& tail) {
    script.ExpectCount(tail, 2);
    const int index = script.Int(tail[0]);
    const auto target = script.Coords(tail[1]);
    const auto robot = script.RobotAt(index);
    const auto origin = script.Get<Position>(robot).Value;
    // The cast sweeps a sphere of the robot's own radius, so a gap narrower than its body counts
    // as blocked. `target` gives only the direction: on the way from (0, 0, 0) to (0, 0, 5), an
    // obstacle at z = 20 also makes the answer false.
    return Node::CreateBoolean(!script.Physics().SphereCast(
        origin, script.Get<Radius>(robot).Value, Engine::Maths::Normalized(target - origin),
        std::numeric_limits<float>::infinity(), Engine::DefaultRaycastLayers));
}

Node RobotTeleport(ScriptContext& script, const Arguments& tail) {
    script.ExpectCount(tail, 2);
    const int robot = script.Int(tail[0]);
    const Position position{script.Coords(tail[1])};
    script.World().AddComponent(script.RobotAt(robot), position);
    return {};
}

Node Heal(ScriptContext& script, const Arguments& tail) {
    script.ExpectCount(tail, 2);
    const int index = script.Int(tail[0]);
    const HealInfo heal{script.Float(tail[1])};
    // This only queues the heal: RobotHealthStats is not changed here, so a fraction read right
    // afterwards does not include it yet. Each call pushes an entry of its own.
    script.World().RequireBuffer<DeferredHealInfo>(script.RobotAt(index)).Push({heal});
    return {};
}

Node Damage(ScriptContext& script, const Arguments& tail) {
    script.ExpectAtLeast(tail, 2);
    const int robot = script.Int(tail[0]);
    DamageInfo damage{.Value = script.Float(tail[1])};
    // The damage type is optional. A name that is not among the environment's damage types does
    // not fail but gives default flags.
    if (tail.Length() > 2) {
        damage.Flags = script.FlagsOfDamageType(script.String(tail[2]).Text());
    }
    script.World().RequireBuffer<DeferredDamageInfo>(script.RobotAt(robot)).Push({damage});
    return {};
}

template <bool IsWanted>
Node SetStatusTag(ScriptContext& script, const Arguments& tail) {
    script.ExpectCount(tail, 2);
    const int robot = script.Int(tail[0]);
    const auto name = script.String(tail[1]);
    const auto tags = script.World().RequireBuffer<StatusTags>(script.RobotAt(robot));
    // An unknown name fails here, before any tag is added or removed.
    const StatusTags tag{script.Enum<StatusTag>(name)};
    // Adding pushes only an absent tag, so one erase is enough to remove it: two adds leave one
    // entry, and one remove clears it. Removing an absent tag does nothing.
    const int index = SliceExtensions::FindIndex(tags.Items(), tag);
    if (IsWanted && index < 0) {
        tags.Push(tag);
    } else if (!IsWanted && index >= 0) {
        tags.Erase(index, 1);
    }
    return {};
}

}  // namespace

// Makes the functions above callable from scripts. The strings belong to the script format:
// renaming one breaks the expressions that call it, while the C++ names are free to change.
void DefineRobotFunctions(ScriptContext& script) {
    // Its names are read in the middle of a fight: the table is made here, with the ability.
    (void)EnumTable::Of<StatusTag>();
    script.Define<HasTag<DamagedTag>>("robot/is-damaged");
    script.Define<HasTag<ShotTag>>("robot/has-shot");
    script.Define<HasTag<TargetInRangeTag>>("robot/has-target");
    script.Define<GetFraction<&RobotHealthStats::DurabilityFraction>>("robot/durability-fraction");
    script.Define<GetFraction<&RobotHealthStats::ShieldFraction>>("robot/shield-fraction");
    script.Define<GetFraction<&RobotHealthStats::TotalHealthFraction>>("robot/health-fraction");
    script.Define<GetStat>("robot/get-stat");
    script.Define<GetRobotCoords>("robot/get-coords");
    script.Define<IsPathClear>("robot/is-path-clear");
    script.Define<RobotTeleport>("robot/teleport");
    script.Define<Heal>("robot/heal");
    script.Define<Damage>("robot/damage");
    script.Define<SetStatusTag<true>>("robot/add-tag");
    script.Define<SetStatusTag<false>>("robot/remove-tag");
}

}  // namespace Korvath::Battle
