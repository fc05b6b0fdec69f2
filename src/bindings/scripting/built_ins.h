#pragma once

#include <initializer_list>

#include "bindings/scripting/evaluator.h"

// The modules of the language. Each `Expose` defines its built-ins in the innermost frame.
namespace Korvath::Bindings::Scripting {

namespace EvaluationCore {

/// Exposes the modules that the evaluator's settings choose.
void Expose(Evaluator& evaluator);

struct BuiltIn {
    std::string_view Name;
    ActionDelegate Function;
    bool OverlapStackFrame = false;
};

void Register(Evaluator& evaluator, std::initializer_list<BuiltIn> builtIns);

/// Evaluates the arguments from `first` on, in the current frame, and gives the last value or `Nil`.
Node EvaluateSequence(Evaluator& evaluator, const Arguments& tail, int first);
/// The name that a built-in defines or changes: its first argument, which must be an atom.
[[nodiscard]] NameId NameArgument(const Evaluator& evaluator, const Arguments& tail);

}  // namespace EvaluationCore

// clang-format off
namespace CoreBase { void Expose(Evaluator& evaluator); }
namespace CoreComparison { void Expose(Evaluator& evaluator); }
namespace CoreConversion { void Expose(Evaluator& evaluator); }
namespace CoreLogic { void Expose(Evaluator& evaluator); }
namespace CoreBranching { void Expose(Evaluator& evaluator); }
namespace CoreLoops { void Expose(Evaluator& evaluator); void ReserveIterators(int count); }
namespace CoreMath { void Expose(Evaluator& evaluator); }
namespace CoreAsync { void Expose(Evaluator& evaluator); }
namespace CoreReactive { void Expose(Evaluator& evaluator); }
// clang-format on

}  // namespace Korvath::Bindings::Scripting
