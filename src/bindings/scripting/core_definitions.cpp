// The built-ins that make and change variables.
#include <limits>

#include <fmt/core.h>

#include "bindings/scripting/built_ins.h"
#include "bindings/scripting/host_definitions.h"

namespace Korvath::Bindings::Scripting {

using namespace EvaluationCore;

namespace {

/// Hands `define` the plain value of a Boolean, a number or a string. False for other nodes.
template <typename Define>
bool VisitScalar(const Node& value, Define define) {
    // Each case passes a different C++ type, so `define` must accept a bool, an integer, a float
    // and an `OptionalString`.
    switch (value.Type) {
        case NodeType::Boolean: define(value.Value.Boolean); return true;
        case NodeType::Integer: define(value.Value.Integer); return true;
        case NodeType::Float: define(value.Value.Float); return true;
        case NodeType::String: define(Convert<OptionalString>(value)); return true;
        // Lists and atoms end here without a call to `define`, so the caller chooses the error
        // text.
        default: return false;
    }
}

// A list takes a path of its own because `VisitScalar` refuses it. An atom fits neither path, so
// it fails with its type in the message.
void DefineValue(Evaluator& evaluator, NameId id, const Node& value) {
    if (value.Type == NodeType::List) {
        DefineList(evaluator, id, value.Tail);
    } else if (!VisitScalar(value, [&](auto scalar) { DefineMutable(evaluator, id, std::move(scalar)); })) {
        throw evaluator.MakeException(fmt::format("Unable to define variable of type {}", ToString(value.Type)));
    }
}

Node Define(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectArgsCount(evaluator, 2, tail.Length());
    const auto id = NameArgument(evaluator, tail);
    // The value is computed before the name is added, so an expression that mentions the same name
    // still sees its earlier meaning.
    auto value = evaluator.Evaluate(tail[1]);
    DefineValue(evaluator, id, value);
    return value;
}

/// The bindings read as a call, `[x, 1, y, 2]`, so the first name is the atom and the rest is its tail.
Node Let(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectMinArgsCount(evaluator, 2, tail.Length());
    auto id = NameArgument(evaluator, tail);
    const auto& bindings = tail[0].Tail;
    // For `[x, 1, y, 2]` the tail is `1, y, 2`, with values at even indexes and the next name
    // after each. At i = 0, x becomes 1 and y is taken as the name; at i = 2, y becomes 2 and no
    // name follows.
    for (int i = 0; i < bindings.Length(); i += 2) {
        // Earlier bindings are already defined here, so the value of y may use x.
        DefineValue(evaluator, id, evaluator.Evaluate(bindings[i]));
        if (i + 1 < bindings.Length()) {
            ExpectNodeType(evaluator, NodeType::Atom, bindings[i + 1]);
            id = bindings[i + 1].Value.Name;
            // A name without a value ends the list: `[x, 1, y]` has the tail `1, y`, and i + 2
            // equals its length of 2.
            if (i + 2 == bindings.Length()) {
                throw evaluator.MakeException("Bad formatted `let` expression");
            }
        }
    }
    // The body starts after the bindings and runs in the frame of `let`, so the names are gone
    // once it returns.
    return EvaluateSequence(evaluator, tail, 1);
}

Node Set(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectMinArgsCount(evaluator, 2, tail.Length());
    // This is a copy of the definition, so it stays usable when the setter adds definitions and
    // the evaluator's storage moves.
    const auto definition = evaluator.GetDefinition(NameArgument(evaluator, tail));
    // Functions added through `Evaluator::Define` have no setter either, so they are refused like
    // readonly variables.
    if (!definition.OnSet) {
        throw evaluator.MakeException(fmt::format("Variable is readonly '{}'", tail[0].Text()));
    }
    // The new value is passed on unevaluated, because the setter evaluates it and checks the
    // argument count itself.
    return definition.OnSet(evaluator, tail.Take(1), definition.UserData);
}

// Unlike `def`, this runs in a frame of its own, so names defined inside the sequence end with it.
Node Do(Evaluator& evaluator, const Arguments& tail, void*) {
    return EvaluateSequence(evaluator, tail, 0);
}

Node List(Evaluator&, const Arguments& tail, void*) {
    // The items are stored as written; nothing is evaluated here.
    return Node::CreateList(tail);
}

Node IsDefined(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectArgsCount(evaluator, 1, tail.Length());
    // Only looks the name up, without calling its getter, and an unknown name gives false where
    // `GetDefinition` would throw.
    return Node::CreateBoolean(evaluator.TryGetDefinition(NameArgument(evaluator, tail)).has_value());
}

Node DefineReactive(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectArgsCount(evaluator, 2, tail.Length());
    const auto id = NameArgument(evaluator, tail);
    auto value = evaluator.Evaluate(tail[1]);
    // There is no reactive list, so a list is refused here although `def` accepts one.
    if (!VisitScalar(value, [&](auto scalar) { DefineMutableReactive(evaluator, id, std::move(scalar)); })) {
        throw evaluator.MakeException(
            fmt::format("Unable to define reactive variable of type {}", ToString(value.Type)));
    }
    return value;
}

// The name of the built-in fixes the type, not the value: given 1, `def-reactive` makes an integer
// variable and `def-reactive:float` a float one. Later writes are converted to that type.
template <typename T>
Node DefineReactiveOf(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectArgsCount(evaluator, 1, 2, tail.Length());
    const auto id = NameArgument(evaluator, tail);
    // The value is optional; without it the variable starts as `T{}`, such as false or 0.
    DefineMutableReactive(evaluator, id, tail.Length() == 2 ? evaluator.Evaluate<T>(tail[1]) : T{});
    return {};
}

// For built-ins that define names on behalf of their caller. In a frame of their own, the new
// definition would be disposed as soon as the built-in returned.
constexpr bool InCallersFrame = true;

}  // namespace

void CoreBase::Expose(Evaluator& evaluator) {
    // `ToAtom` gives Booleans these same names, so an atom made from a Boolean evaluates back to
    // it while they are defined.
    DefineReadonly(evaluator, "#true", true);
    DefineReadonly(evaluator, "#false", false);
    DefineReadonly(evaluator, "#positive-infinity", std::numeric_limits<float>::infinity());
    DefineReadonly(evaluator, "#negative-infinity", -std::numeric_limits<float>::infinity());
    Register(evaluator, {
                            {"def", Define, InCallersFrame},
                            {"let", Let},
                            {"set", Set},
                            {"do", Do},
                            {"list", List},
                            {"is-defined", IsDefined},
                        });
}

void CoreReactive::Expose(Evaluator& evaluator) {
    Register(evaluator, {
                            {"def-reactive", DefineReactive, InCallersFrame},
                            {"def-reactive:bool", DefineReactiveOf<bool>, InCallersFrame},
                            {"def-reactive:int", DefineReactiveOf<int>, InCallersFrame},
                            {"def-reactive:float", DefineReactiveOf<float>, InCallersFrame},
                            {"def-reactive:str", DefineReactiveOf<OptionalString>, InCallersFrame},
                        });
}

}  // namespace Korvath::Bindings::Scripting
