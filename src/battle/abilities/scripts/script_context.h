#pragma once

#include "battle/abilities/ability_environment.h"
#include "bindings/scripting/evaluator.h"
#include "bindings/scripting/host_definitions.h"
#include "ecs/world.h"
#include "platform/enum_names.h"

namespace Korvath::Battle {

using Bindings::Scripting::Arguments;
using Bindings::Scripting::Node;

/// What the evaluations of all abilities of one battle use in turn. Only one runs at a time, and each begins by
/// forgetting the robots and robot lists of the one before, so all can share this storage, which then reaches its size
/// once in a battle instead of once for every ability.
struct EvaluationScratch {
    /// An evaluation keeps every robot list that it selects until it ends, and a script may select in a loop, so the
    /// rules set no bound. The game's scripts select a few lists at once: this many of every robot is room to spare.
    static constexpr int ListsPerEvaluation = 4;

    /// A point lives as long as a node refers to it, and scripts keep them in their variables across steps. This many
    /// for each robot is room to spare.
    static constexpr int PointsPerRobot = 4;

    /// A script defines a few variables, lists and loop names at once and hands their cells back to the pools that
    /// all evaluators share as it ends. This many of each is room to spare.
    static constexpr int CellsOfEachKind = 8;

    /// Room for the lists and points of this many robots, and the scripts' cells.
    void Reserve(int robots) {
        Bindings::Scripting::ReserveCells(CellsOfEachKind);
        RobotsStack.reserve(static_cast<std::size_t>(robots) * ListsPerEvaluation + 1);
        RobotLists.Reserve(robots * ListsPerEvaluation);
        const auto points = static_cast<std::size_t>(robots) * PointsPerRobot;
        Coords.reserve(points);
        while (Coords.size() < points) {
            Coords.push_back(std::make_shared<std::vector<Node>>(3));
        }
    }

    std::vector<Entity> RobotsStack;
    Bindings::ManagedVector<Node> RobotLists{32};
    /// The items of coordinate lists. One that no node refers to any more is used again.
    std::vector<std::shared_ptr<std::vector<Node>>> Coords;
    std::optional<Ecs::View> RobotRadiusSelector;
    std::optional<Ecs::View> WaveDataSelector;
};

/// What the host functions of one ability share: its evaluator, the world, and the robots that the running evaluation
/// knows. Scripts name those by their place in a stack, where the owner is 0, and a point by a list of three numbers.
///
/// Whatever reads an argument throws an `EvaluationException` if it does not fit.
class ScriptContext {
public:
    using Function = Node (*)(ScriptContext& script, const Arguments& tail);
    static constexpr int OwnerIndex = 0;

    ScriptContext(const AbilityEnvironment& environment, EvaluationScratch& scratch,
                  Bindings::Scripting::Evaluator& evaluator);

    /// Forgets the robots and robot lists of the evaluation before.
    void Begin(Entity owner);

    template <Function HostFunction>
    void Define(std::string_view name) {
        const auto call = [](Bindings::Scripting::Evaluator&, const Arguments& tail, void* self) {
            return HostFunction(*static_cast<ScriptContext*>(self), tail);
        };
        _evaluator.Define(name, call, this);
    }

    [[nodiscard]] Ecs::World& World() const { return _environment.World; }
    [[nodiscard]] const Engine::IPhysicsQueries& Physics() const { return _environment.Physics; }
    [[nodiscard]] Entity Owner() const { return _scratch.RobotsStack[OwnerIndex]; }
    [[nodiscard]] int OwnerDebuffEfficiency() const;
    /// No flags for an unknown name.
    [[nodiscard]] DamageTypeFlags FlagsOfDamageType(std::string_view name) const;
    /// Zeros if the robot has none.
    template <Ecs::IComponentData T>
    [[nodiscard]] T Get(Entity robot) const {
        return World().GetComponentOrDefault<T>(robot);
    }
    /// The living bodies that have a team, up to date.
    [[nodiscard]] Ecs::View& Robots();
    /// The entity with `WaveData`, up to date.
    [[nodiscard]] Ecs::View& Waves();

    // Arguments

    void ExpectCount(const Arguments& tail, int count) const;
    void ExpectAtLeast(const Arguments& tail, int count) const;
    void ExpectType(Bindings::Scripting::NodeType type, const Node& node) const;
    [[noreturn]] void Fail(std::string_view message) const;

    [[nodiscard]] Node Evaluate(const Node& argument) { return _evaluator.Evaluate(argument); }
    [[nodiscard]] bool Bool(const Node& argument) { return _evaluator.Evaluate<bool>(argument); }
    [[nodiscard]] int Int(const Node& argument) { return _evaluator.Evaluate<int>(argument); }
    [[nodiscard]] float Float(const Node& argument) { return _evaluator.Evaluate<float>(argument); }
    /// A string node, which spares a copy of the text.
    [[nodiscard]] Node String(const Node& argument);
    [[nodiscard]] Vector3 Coords(const Node& argument);
    [[nodiscard]] Entity RobotAt(int index) const;
    [[nodiscard]] Entity Robot(const Node& argument) { return RobotAt(Int(argument)); }
    /// A member's name in its own case, or a number, either with or without a leading "#".
    template <NamedEnum E>
    [[nodiscard]] E Enum(const Node& argument) {
        return static_cast<E>(ParseEnum(EnumTable::Of<E>(), String(argument).Text()));
    }

    // Results

    [[nodiscard]] Node CreateCoordsNode(Vector3 point);
    /// Puts the robots on the stack and lists their indexes. The list lasts for this evaluation.
    [[nodiscard]] Node CreateRobotList(EntityBatch robots);

private:
    [[nodiscard]] int ParseEnum(const EnumTable& members, std::string_view text) const;

    const AbilityEnvironment& _environment;
    EvaluationScratch& _scratch;
    Bindings::Scripting::Evaluator& _evaluator;
};

// The host functions, by what they are about. docs/abilities.md describes each.
void DefineRobotFunctions(ScriptContext& script);
void DefineSelectionFunctions(ScriptContext& script);
void DefineWorldFunctions(ScriptContext& script);
void DefineStatusFunctions(ScriptContext& script);

}  // namespace Korvath::Battle
