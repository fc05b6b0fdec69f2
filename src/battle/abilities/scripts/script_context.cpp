/*
 * Gives host functions typed access to script arguments, the battle world and reusable scratch
 * memory. Arguments are evaluated when they are read, and a bad one ends the call with an
 * exception made by the evaluator. A script sees a robot as an index into RobotsStack, which Begin
 * starts with the owner, CreateRobotList extends and RobotAt reads back, so Begin has to run
 * before the other two.
 */
#include "battle/abilities/scripts/script_context.h"

#include "battle/movement/components.h"
#include "battle/robots/parameters.h"
#include "platform/text.h"

namespace Korvath::Battle {

using namespace Bindings::Scripting;

ScriptContext::ScriptContext(const AbilityEnvironment& environment, EvaluationScratch& scratch, Evaluator& evaluator)
    : _environment(environment), _scratch(scratch), _evaluator(evaluator) {}

// The owner gets index 0. The lists are cleared with the stack, because their nodes hold indices
// into it and would name other robots afterwards.
void ScriptContext::Begin(Entity owner) {
    _scratch.RobotsStack.assign(1, owner);
    _scratch.RobotLists.Clear();
}

int ScriptContext::OwnerDebuffEfficiency() const {
    return Get<Parameters::DebuffEfficiency>(Owner()).Value;
}

DamageTypeFlags ScriptContext::FlagsOfDamageType(std::string_view name) const {
    for (const auto& [id, flags] : _environment.DamageTypes) {
        if (id == name) {
            return flags;
        }
    }
    return {};
}

Ecs::View& ScriptContext::Robots() {
    // The view is built on first use and kept in the scratch, so later calls only update it.
    auto& robots = _scratch.RobotRadiusSelector;
    if (!robots) {
        robots.emplace(World()).RequireTag<AliveTag>().Require<Position, Radius, Team>();
    }
    robots->Update();
    return *robots;
}

Ecs::View& ScriptContext::Waves() {
    auto& waves = _scratch.WaveDataSelector;
    if (!waves) {
        waves.emplace(World()).Require<WaveData>();
    }
    waves->Update();
    return *waves;
}

void ScriptContext::ExpectCount(const Arguments& tail, int count) const {
    ExpectArgsCount(_evaluator, count, tail.Length());
}

void ScriptContext::ExpectAtLeast(const Arguments& tail, int count) const {
    ExpectMinArgsCount(_evaluator, count, tail.Length());
}

void ScriptContext::ExpectType(NodeType type, const Node& node) const {
    ExpectNodeType(_evaluator, type, node);
}

void ScriptContext::Fail(std::string_view message) const {
    throw _evaluator.MakeException(message);
}

Node ScriptContext::String(const Node& argument) {
    auto value = Evaluate(argument);
    return value.Type == NodeType::String ? value : Node::CreateString(Convert<std::string>(value));
}

Vector3 ScriptContext::Coords(const Node& argument) {
    const auto items = Evaluate(argument).Tail;
    if (items.Length() < 3) {
        Fail("Coordinates are a list of three numbers");
    }
    return {Convert<float>(items[0]), Convert<float>(items[1]), Convert<float>(items[2])};
}

Entity ScriptContext::RobotAt(int index) const {
    ExpectRange(_evaluator, 0, static_cast<int>(_scratch.RobotsStack.size()), index);
    return _scratch.RobotsStack[index];
}

int ScriptContext::ParseEnum(const EnumTable& members, std::string_view text) const {
    if (text.size() > 1) {
        // One leading '#' is dropped. A member counts only in its exact spelling; otherwise a
        // number is taken, without a check against the members. The length is tested with the '#'
        // still there: "#7" gives 7, while a lone "7" fails.
        text.remove_prefix(text.starts_with('#'));
        if (const auto value = members.Find(text); value && members.NameOf(*value) == text) {
            return *value;
        }
        if (const auto number = Numbers::TryParseInt(text)) {
            return *number;
        }
    }
    Fail("There are no known values in T such as " + std::string(text));
}

Node ScriptContext::CreateCoordsNode(Vector3 point) {
    auto& pool = _scratch.Coords;
    // A use count of 1 means that only the pool holds the vector. Overwriting one that a node
    // still shares would change coordinates the script has kept, so the pool grows instead.
    const auto unused = std::ranges::find(pool, 1, [](const auto& items) { return items.use_count(); });
    const auto& items = unused != pool.end() ? *unused : pool.emplace_back(std::make_shared<std::vector<Node>>());
    *items = {Node::CreateFloat(point.x), Node::CreateFloat(point.y), Node::CreateFloat(point.z)};
    return Node::CreateList({items, 0, 3});
}

Node ScriptContext::CreateRobotList(EntityBatch robots) {
    auto& stack = _scratch.RobotsStack;
    auto& lists = _scratch.RobotLists;
    // With only the owner on the stack, three robots get the indices 1, 2 and 3. A robot that is
    // already there gets a further index, so different indices may mean the same robot.
    const int first = lists.Length();
    for (const auto robot : robots) {
        lists.Add(Node::CreateInteger(static_cast<int>(stack.size())));
        stack.push_back(robot);
    }
    return Node::CreateList(lists.GetRange(first, robots.Length()));
}

}  // namespace Korvath::Battle
