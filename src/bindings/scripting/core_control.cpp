// The built-ins that decide what is evaluated, how often and when.
#include "bindings/scripting/built_ins.h"
#include "bindings/scripting/cell_pool.h"
#include "engine/waits.h"

namespace Korvath::Bindings::Scripting {

using namespace EvaluationCore;

namespace {

Node If(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectArgsCount(evaluator, 2, 3, tail.Length());
    // Only the chosen branch is evaluated. With two arguments and a false test the sequence starts
    // past the end and gives an empty node. Everything from the third argument on would be the
    // else branch, but the count check allows just one.
    return evaluator.Evaluate<bool>(tail[0]) ? evaluator.Evaluate(tail[1]) : EvaluateSequence(evaluator, tail, 2);
}

Node When(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectMinArgsCount(evaluator, 1, tail.Length());
    return evaluator.Evaluate<bool>(tail[0]) ? EvaluateSequence(evaluator, tail, 1) : Node();
}

/// Walks pairs of a test and an expression. An argument left over is the default.
template <typename Passes>
Node Choose(Evaluator& evaluator, const Arguments& tail, int first, Passes passes) {
    int i = first;
    // Stops at the first test that passes, so later tests are not evaluated. With three arguments
    // from 0, the pair 0 and 1 is tried and `i` ends at 2, the default; with four, `i` ends at 4
    // and the result is an empty node.
    for (; i + 1 < tail.Length(); i += 2) {
        if (passes(evaluator.Evaluate(tail[i]))) {
            return evaluator.Evaluate(tail[i + 1]);
        }
    }
    return EvaluateSequence(evaluator, tail, i);
}

Node Cond(Evaluator& evaluator, const Arguments& tail, void*) {
    return Choose(evaluator, tail, 0, Convert<bool>);
}

Node Case(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectMinArgsCount(evaluator, 1, tail.Length());
    // Evaluated once, before the candidates, which are then evaluated in turn until one equals it.
    const auto key = evaluator.Evaluate(tail[0]);
    return Choose(evaluator, tail, 1, [&](const Node& candidate) { return candidate == key; });
}

Node While(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectMinArgsCount(evaluator, 2, tail.Length());
    Node result;
    // The result is that of the last pass, or an empty node when the first test already fails.
    while (evaluator.Evaluate<bool>(tail[0])) {
        result = EvaluateSequence(evaluator, tail, 1);
    }
    return result;
}

Node Until(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectMinArgsCount(evaluator, 2, tail.Length());
    Node result;
    // The body runs once before the first test, and a true test ends the loop, the reverse of
    // `While`.
    do {
        result = EvaluateSequence(evaluator, tail, 1);
    } while (!evaluator.Evaluate<bool>(tail[0]));
    return result;
}

// The variable of one running loop. Its address is the definition's user data, so writing `Value`
// changes what the name yields without defining it again.
struct Iterator {
    Node Value;

    static Node Get(Evaluator&, const Arguments&, void* self) { return static_cast<Iterator*>(self)->Value; }
};

Iterator& DefineIterator(Evaluator& evaluator, NameId id) {
    auto& iterator = CellPool<Iterator>::Retain();
    // A pooled cell may still hold an item of an earlier loop, and the first item of this one is
    // evaluated with the name already defined.
    iterator.Value = {};
    // From here on the definition holds the cell, and its disposal returns the cell to the pool.
    // The returned reference is good only until then.
    evaluator.AddDefinition(id, {.UserData = &iterator,
                                 .OnGet = Iterator::Get,
                                 .OnDispose = CellPool<Iterator>::Dispose,
                                 .OverlapStackFrame = true});
    return iterator;
}

Node EvaluateList(Evaluator& evaluator, const Node& expression) {
    auto list = evaluator.Evaluate(expression);
    ExpectNodeType(evaluator, NodeType::List, list);
    return list;
}

/// Runs `[name, list, body...]` and hands `onPass` the value of each pass.
template <typename OnPass>
void Iterate(Evaluator& evaluator, const Arguments& tail, OnPass onPass) {
    ExpectMinArgsCount(evaluator, 2, tail.Length());
    const auto id = NameArgument(evaluator, tail);
    const auto list = EvaluateList(evaluator, tail[1]);
    // Defined after the list expression is evaluated, so that expression does not see the new
    // name.
    auto& iterator = DefineIterator(evaluator, id);
    for (const auto& item : list.Tail) {
        // Each item is evaluated just before its own pass, so it can see what earlier passes
        // changed.
        iterator.Value = evaluator.Evaluate(item);
        onPass(EvaluateSequence(evaluator, tail, 2));
    }
}

Node Each(Evaluator& evaluator, const Arguments& tail, void*) {
    Iterate(evaluator, tail, [](const Node&) {});
    return {};
}

Node Count(Evaluator& evaluator, const Arguments& tail, void*) {
    int count = 0;
    // A pass adds 1 when the last value of its body converts to true: bodies that give true, false
    // and true make 2.
    Iterate(evaluator, tail, [&](const Node& value) { count += Convert<bool>(value); });
    return Node::CreateInteger(count);
}

Node Element(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectArgsCount(evaluator, 2, tail.Length());
    const int index = evaluator.Evaluate<int>(tail[0]);
    const auto list = EvaluateList(evaluator, tail[1]);
    // Guards the access below. Of the list's items, only the chosen one is evaluated.
    ExpectRange(evaluator, 0, list.Tail.Length(), index);
    return evaluator.Evaluate(list.Tail[index]);
}

/// The frames around the "delay" are gone by then, so the expressions see only global names.
Task<> RunAfter(float time, Evaluator* evaluator, Arguments tail) {
    // The evaluator is a bare pointer that this task does not keep alive, so the wait is tied to
    // its cancellation token.
    co_await Engine::Delay(TimeSpan::FromSeconds(time), evaluator->CancellationToken());
    EvaluateSequence(*evaluator, tail, 0);
}

Node Delay(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectMinArgsCount(evaluator, 1, tail.Length());
    // The time is evaluated now, in the caller's frame, while the expressions are handed on
    // unevaluated. The script gets an empty node, not their result.
    const auto time = evaluator.Evaluate<float>(tail[0]);
    evaluator.Tasks().Run(RunAfter(time, &evaluator, tail.Take(1)));
    return {};
}

}  // namespace

void CoreBranching::Expose(Evaluator& evaluator) {
    Register(evaluator, {{"if", If}, {"when", When}, {"cond", Cond}, {"case", Case}});
}

void CoreLoops::Expose(Evaluator& evaluator) {
    Register(evaluator, {{"while", While}, {"until", Until}, {"each", Each}, {"count", Count}, {"element", Element}});
}

/// The cells of the names that `each` and `count` define, for this many loops at once.
void CoreLoops::ReserveIterators(int count) {
    // Nested loops hold a cell each, so a `count` inside an `each` needs two.
    CellPool<Iterator>::Reserve(count);
}

void CoreAsync::Expose(Evaluator& evaluator) {
    Register(evaluator, {{"delay", Delay}});
}

}  // namespace Korvath::Bindings::Scripting
