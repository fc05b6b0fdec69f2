#include "battle/abilities/scripts/script_context.h"

#include "battle/movement/components.h"
#include "battle/robots/parameters.h"
#include "platform/text.h"

namespace Korvath::Battle {

using namespace Bindings::Scripting;

ScriptContext::ScriptContext(const AbilityEnvironment& environment, Evaluator& evaluator)
    : _environment(environment), _evaluator(evaluator) {}

void ScriptContext::Begin(Entity owner) {
    _robotsStack.assign(1, owner);
    _robotLists.Clear();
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
    if (!_robotRadiusSelector) {
        _robotRadiusSelector.emplace(World()).RequireTag<AliveTag>().Require<Position, Radius, Team>();
    }
    _robotRadiusSelector->Update();
    return *_robotRadiusSelector;
}

Ecs::View& ScriptContext::Waves() {
    if (!_waveDataSelector) {
        _waveDataSelector.emplace(World()).Require<WaveData>();
    }
    _waveDataSelector->Update();
    return *_waveDataSelector;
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
    ExpectRange(_evaluator, 0, static_cast<int>(_robotsStack.size()), index);
    return _robotsStack[index];
}

int ScriptContext::ParseEnum(const EnumTable& members, std::string_view text) const {
    if (text.size() > 1) {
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
    const auto unused = std::ranges::find(_coords, 1, [](const auto& items) { return items.use_count(); });
    const auto& items = unused != _coords.end() ? *unused : _coords.emplace_back(std::make_shared<std::vector<Node>>());
    *items = {Node::CreateFloat(point.x), Node::CreateFloat(point.y), Node::CreateFloat(point.z)};
    return Node::CreateList({items, 0, 3});
}

Node ScriptContext::CreateRobotList(EntityBatch robots) {
    const int first = _robotLists.Length();
    for (const auto robot : robots) {
        _robotLists.Add(Node::CreateInteger(static_cast<int>(_robotsStack.size())));
        _robotsStack.push_back(robot);
    }
    return Node::CreateList(_robotLists.GetRange(first, robots.Length()));
}

}  // namespace Korvath::Battle
