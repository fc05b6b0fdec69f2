/*
 * Defines the built-ins that an evaluator's settings select and holds the helpers that the modules
 * share. `Expose` walks a table of flags and calls the chosen modules, which pass their functions
 * to `Register`. When a script runs, built-ins use `EvaluateSequence` for their bodies and
 * `NameArgument` for a name they define.
 */
#include "bindings/scripting/built_ins.h"

namespace Korvath::Bindings::Scripting::EvaluationCore {

void Expose(Evaluator& evaluator) {
    static constexpr std::pair<CoreModules, void (*)(Evaluator&)> Modules[] = {
        {CoreModules::Base, CoreBase::Expose},
        {CoreModules::Comparison, CoreComparison::Expose},
        {CoreModules::Conversion, CoreConversion::Expose},
        {CoreModules::Logic, CoreLogic::Expose},
        {CoreModules::Branching, CoreBranching::Expose},
        {CoreModules::Loops, CoreLoops::Expose},
        {CoreModules::Math, CoreMath::Expose},
        {CoreModules::Async, CoreAsync::Expose},
        {CoreModules::Reactive, CoreReactive::Expose},
    };
    for (const auto& [flag, expose] : Modules) {
        // Comparing with the flag instead of zero means that a flag of several bits needs all of
        // them set.
        if ((evaluator.Settings.ExposedCoreModules & flag) == flag) {
            expose(evaluator);
        }
    }
}

void Register(Evaluator& evaluator, std::initializer_list<BuiltIn> builtIns) {
    for (const auto& builtIn : builtIns) {
        evaluator.AddDefinition(builtIn.Name,
                                {.OnGet = builtIn.Function, .OverlapStackFrame = builtIn.OverlapStackFrame});
    }
}

Node EvaluateSequence(Evaluator& evaluator, const Arguments& tail, int first) {
    const int last = tail.Length() - 1;
    // With three arguments and `first` 1, argument 1 is evaluated for its effects and argument 2
    // gives the result. With `first` 3 nothing is evaluated.
    for (int i = first; i < last; ++i) {
        evaluator.Evaluate(tail[i]);
    }
    return first <= last ? evaluator.Evaluate(tail[last]) : Node();
}

NameId NameArgument(const Evaluator& evaluator, const Arguments& tail) {
    // The atom is taken unevaluated, as the name itself. There is no length check here, so callers
    // check the count first, as `Iterate` does.
    ExpectNodeType(evaluator, NodeType::Atom, tail[0]);
    return tail[0].Value.Name;
}

}  // namespace Korvath::Bindings::Scripting::EvaluationCore
