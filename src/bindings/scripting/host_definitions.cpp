#include "bindings/scripting/host_definitions.h"

#include "bindings/reactive_value.h"
#include "bindings/scripting/cell_pool.h"

namespace Korvath::Bindings::Scripting {
namespace {

template <typename T>
class Variable final : public IVariable<T> {
public:
    T Value() const override { return _value; }
    void SetValue(T value) override { _value = std::move(value); }
    Node ToNode() const override { return NodeConverter<T>::From(_value); }
    void FromNode(const Node& node) override { _value = Convert<T>(node); }

private:
    T _value{};
};

struct ListOwner {
    ArraySlice<Node> Items;

    [[nodiscard]] Node ToNode() const { return Node::CreateList(Items); }
};

/// Exact, except that a NaN which stays NaN is no change.
template <typename T>
bool IsSameValue(const T& left, const T& right) {
    if constexpr (std::is_same_v<T, float>) {
        return left == right || (std::isnan(left) && std::isnan(right));
    } else {
        return left == right;
    }
}

template <typename T>
class ReactiveVariable final : public ReactiveValue<T>, public IReactiveVariable<T> {
public:
    ReactiveVariable() : ReactiveValue<T>(IsSameValue<T>) {}

    T Value() const override { return ReactiveValue<T>::Value(); }
    void SetValue(T value) override { ReactiveValue<T>::SetValue(std::move(value)); }
    Node ToNode() const override { return NodeConverter<T>::From(Value()); }
    void FromNode(const Node& node) override { SetValue(Convert<T>(node)); }

    void UnsubscribeAll() {
        this->Dispatcher.Release(Id.Text());
        // A subscriber has ended the frame: the next user of this cell must not inherit the running dispatch.
        if (this->Dispatcher.IsBusy()) {
            this->Dispatcher = {};
        }
    }

    static void Dispose(void* cell) {
        static_cast<ReactiveVariable*>(cell)->UnsubscribeAll();
        CellPool<ReactiveVariable>::Dispose(cell);
    }

    NameId Id;
};

template <typename Cell>
Node VariableGetter(Evaluator& evaluator, const Arguments& tail, void* cell) {
    ExpectArgsCount(evaluator, 0, tail.Length());
    return static_cast<Cell*>(cell)->ToNode();
}

/// Gives the value as evaluated, not as stored.
template <typename Cell>
Node VariableSetter(Evaluator& evaluator, const Arguments& tail, void* cell) {
    ExpectArgsCount(evaluator, 1, tail.Length());
    auto value = evaluator.Evaluate(tail[0]);
    static_cast<Cell*>(cell)->FromNode(value);
    return value;
}

template <typename Cell>
Cell& DefineCell(Evaluator& evaluator, NameId id, ActionDelegate setter,
                 DisposeDelegate disposer = CellPool<Cell>::Dispose) {
    auto& cell = CellPool<Cell>::Retain();
    try {
        evaluator.AddDefinition(id, {&cell, VariableGetter<Cell>, setter, disposer});
    } catch (...) {
        disposer(&cell);
        throw;
    }
    return cell;
}

}  // namespace

inline namespace CoreExtensions {

template <ScriptValue T>
IVariable<T>& DefineReadonly(Evaluator& evaluator, NameId id, T value) {
    auto& cell = DefineCell<Variable<T>>(evaluator, id, nullptr);
    cell.SetValue(std::move(value));
    return cell;
}

template <ScriptValue T>
IVariable<T>& DefineMutable(Evaluator& evaluator, NameId id, T value) {
    auto& cell = DefineCell<Variable<T>>(evaluator, id, VariableSetter<Variable<T>>);
    cell.SetValue(std::move(value));
    return cell;
}

void DefineList(Evaluator& evaluator, NameId id, const ArraySlice<Node>& items) {
    DefineCell<ListOwner>(evaluator, id, nullptr).Items = items;
}

template IVariable<bool>& DefineReadonly(Evaluator&, NameId, bool);
template IVariable<int>& DefineReadonly(Evaluator&, NameId, int);
template IVariable<float>& DefineReadonly(Evaluator&, NameId, float);
template IVariable<OptionalString>& DefineReadonly(Evaluator&, NameId, OptionalString);
template IVariable<bool>& DefineMutable(Evaluator&, NameId, bool);
template IVariable<int>& DefineMutable(Evaluator&, NameId, int);
template IVariable<float>& DefineMutable(Evaluator&, NameId, float);
template IVariable<OptionalString>& DefineMutable(Evaluator&, NameId, OptionalString);

}  // namespace CoreExtensions

inline namespace ReactiveExtensions {

template <ScriptValue T>
IReactiveVariable<T>& DefineMutableReactive(Evaluator& evaluator, NameId id, T value) {
    using Cell = ReactiveVariable<T>;
    auto& cell = DefineCell<Cell>(evaluator, id, VariableSetter<Cell>, Cell::Dispose);
    cell.Id = id;
    cell.SetValue(std::move(value));
    return cell;
}

template IReactiveVariable<bool>& DefineMutableReactive(Evaluator&, NameId, bool);
template IReactiveVariable<int>& DefineMutableReactive(Evaluator&, NameId, int);
template IReactiveVariable<float>& DefineMutableReactive(Evaluator&, NameId, float);
template IReactiveVariable<OptionalString>& DefineMutableReactive(Evaluator&, NameId, OptionalString);

}  // namespace ReactiveExtensions
}  // namespace Korvath::Bindings::Scripting
