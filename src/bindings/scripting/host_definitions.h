#pragma once

#include <tuple>
#include <utility>

#include "bindings/reactive.h"
#include "bindings/scripting/evaluator.h"

// How the host gives scripts something to call and to read. Everything is defined in the innermost frame.
namespace Korvath::Bindings::Scripting {

class INodeConvertible {
public:
    virtual ~INodeConvertible() = default;
    [[nodiscard]] virtual Node ToNode() const = 0;
    virtual void FromNode(const Node& node) = 0;
};

/// The live cell of a variable. It is pooled: use it no longer than its frame, or its evaluator, lasts.
template <typename T>
class IVariable : public INodeConvertible {
public:
    [[nodiscard]] virtual T Value() const = 0;
    virtual void SetValue(T value) = 0;
};

template <typename T>
class IReactiveVariable : public IVariable<T>, public virtual IMutableProperty<T> {
public:
    [[nodiscard]] T Value() const override = 0;
    void SetValue(T value) override = 0;
};

/// Variables are of `bool`, `int`, `float` or `OptionalString`.
inline namespace CoreExtensions {

/// Scripts cannot "set" it; the host can.
template <ScriptValue T>
IVariable<T>& DefineReadonly(Evaluator& evaluator, NameId id, T value);
template <ScriptValue T>
IVariable<T>& DefineMutable(Evaluator& evaluator, NameId id, T value);
/// Readonly, over the same items.
void DefineList(Evaluator& evaluator, NameId id, const ArraySlice<Node>& items);

/// The pooled cells behind variables. A definition that `Retain` gives belongs in a frame, whose popping returns the
/// cell to the pool; its user data is the cell, for the definition's own getter and setter.
template <ScriptValue T>
struct VariableCache {
    [[nodiscard]] static Definition Retain(T value, bool isMutable);
    /// Cells for `count` variables of this type at once.
    static void Reserve(int count);
};

/// The pooled cells behind lists, as `VariableCache`. The definition reads as a list over the same items.
struct ListCache {
    [[nodiscard]] static Definition Retain(const ArraySlice<Node>& items);
    /// Cells for `count` lists at once.
    static void Reserve(int count);
};

/// Cells for `count` variables of every type, lists and loop names at once, made now, so that the scripts that stay
/// within them define their names without allocating even the first time.
void ReserveCells(int count);

}  // namespace CoreExtensions

inline namespace ReactiveExtensions {

/// Tells its subscribers of every exact change. Those still attached when its frame goes are cut, with a warning.
template <ScriptValue T>
IReactiveVariable<T>& DefineMutableReactive(Evaluator& evaluator, NameId id, T value);

/// As `VariableCache`. The cell names `id` in its warnings.
template <ScriptValue T>
struct ReactiveVariableCache {
    [[nodiscard]] static Definition Retain(NameId id, T value, bool isMutable);
};

}  // namespace ReactiveExtensions

namespace Detail {

template <ScriptValue... Args>
std::tuple<Args...> EvaluateArguments(Evaluator& evaluator, const Arguments& tail) {
    ExpectArgsCount(evaluator, sizeof...(Args), tail.Length());
    std::tuple<Args...> values;
    [[maybe_unused]] int index = 0;
    // The comma operator fixes the order, which the arguments of a call would leave open.
    std::apply([&](Args&... value) { ((value = evaluator.Evaluate<Args>(tail[index++])), ...); }, values);
    return values;
}

}  // namespace Detail

/// Host code that receives exactly its arguments, evaluated and converted from left to right.
inline namespace GenericExtensions {

/// `DefineFunction<int, bool>(evaluator, "robot/is-alive", [this](int robot) { ... })`
template <ScriptValue TArg, ScriptValue TResult, std::invocable<TArg> Function>
void DefineFunction(Evaluator& self, NameId id, Function function) {
    self.Define(id, [function = std::move(function)](Evaluator& evaluator, const Arguments& tail) mutable {
        return NodeConverter<TResult>::From(std::apply(function, Detail::EvaluateArguments<TArg>(evaluator, tail)));
    });
}

/// `DefineAction<int, float>(evaluator, "robot/heal", [this](int robot, float amount) { ... })`; it gives `Nil`.
template <ScriptValue... Args, typename Action>
void DefineAction(Evaluator& self, NameId id, Action action) {
    self.Define(id, [action = std::move(action)](Evaluator& evaluator, const Arguments& tail) mutable {
        std::apply(action, Detail::EvaluateArguments<Args...>(evaluator, tail));
        return Node();
    });
}

}  // namespace GenericExtensions
}  // namespace Korvath::Bindings::Scripting
