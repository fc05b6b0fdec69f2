/*
 * Turns typed host values and lists into definitions that scripts can read and, where allowed,
 * write. Each value lives in a pooled cell that the definition carries as its user data; the
 * getter and setter cast it back to the cell type, and the disposer returns it to the pool when
 * the frame is popped. Defining a name takes two steps: `Retain` fills a cell and builds the
 * definition, then `AddCell` gives it to the evaluator. Reactive variables follow the same path,
 * but drop their subscribers before the cell is reused.
 */
#include "bindings/scripting/host_definitions.h"

#include "bindings/reactive_value.h"
#include "bindings/scripting/built_ins.h"
#include "bindings/scripting/cell_pool.h"

namespace Korvath::Bindings::Scripting {
namespace {

template <typename T>
class Variable final : public IVariable<T> {
public:
    T Value() const override { return _value; }
    void SetValue(T value) override { _value = std::move(value); }
    Node ToNode() const override { return NodeConverter<T>::From(_value); }
    // The variable keeps its type whatever a script assigns. If the conversion throws, the old
    // value stays.
    void FromNode(const Node& node) override { _value = Convert<T>(node); }

private:
    T _value{};
};

// The cell for a list. It is readonly for scripts, as `ListCache::Retain` passes no setter.
struct ListOwner {
    ArraySlice<Node> Items;

    [[nodiscard]] Node ToNode() const { return Node::CreateList(Items); }
};

/// Exact, except that a NaN which stays NaN is no change.
template <typename T>
bool IsSameValue(const T& left, const T& right) {
    if constexpr (std::is_same_v<T, float>) {
        // NaN is not equal to itself, so `==` alone would count every write of NaN as a change. 0
        // and -0 are equal, so moving between them is none.
        return left == right || (std::isnan(left) && std::isnan(right));
    } else {
        return left == right;
    }
}

// Joins the reactive value with the interface given to the host. `IsSameValue` decides what counts
// as a change.
template <typename T>
class ReactiveVariable final : public ReactiveValue<T>, public IReactiveVariable<T> {
public:
    ReactiveVariable() : ReactiveValue<T>(IsSameValue<T>) {}

    // The base class must be named here and in `SetValue`; otherwise the call would find this
    // override again and recurse without end.
    T Value() const override { return ReactiveValue<T>::Value(); }
    void SetValue(T value) override { ReactiveValue<T>::SetValue(std::move(value)); }
    Node ToNode() const override { return NodeConverter<T>::From(Value()); }
    // Goes through `SetValue`, so a write from a script is treated like one from the host.
    void FromNode(const Node& node) override { SetValue(Convert<T>(node)); }

    void UnsubscribeAll() {
        this->Dispatcher.Release(Id.Text());
        // A subscriber has ended the frame: the next user of this cell must not inherit the running dispatch.
        if (this->Dispatcher.IsBusy()) {
            this->Dispatcher = {};
        }
    }

    // Takes the place of the pool's own disposer. Subscribers are dropped first, because once the
    // cell is back in the pool another definition may receive it.
    static void Dispose(void* cell) {
        static_cast<ReactiveVariable*>(cell)->UnsubscribeAll();
        CellPool<ReactiveVariable>::Dispose(cell);
    }

    // Set by `Retain` for each use, since a pooled cell passes from one name to another.
    NameId Id;
};

template <typename Cell>
Node VariableGetter(Evaluator& evaluator, const Arguments& tail, void* cell) {
    // A variable takes no arguments, so calling it like a function fails instead of ignoring them.
    ExpectArgsCount(evaluator, 0, tail.Length());
    // `Cell` must be exactly the type that `RetainCell` stored: a cast from `void*` to one of its
    // bases would not adjust the address.
    return static_cast<Cell*>(cell)->ToNode();
}

/// Gives the value as evaluated, not as stored.
template <typename Cell>
Node VariableSetter(Evaluator& evaluator, const Arguments& tail, void* cell) {
    ExpectArgsCount(evaluator, 1, tail.Length());
    auto value = evaluator.Evaluate(tail[0]);
    // The conversion affects only the cell: the integer 1 assigned to a float variable is stored
    // as a float, while the caller gets the integer back.
    static_cast<Cell*>(cell)->FromNode(value);
    return value;
}

// A null setter makes the name readonly. Whoever takes the definition must add it to an evaluator
// or dispose it, or the cell never returns to the pool.
template <typename Cell>
Definition RetainCell(ActionDelegate setter, DisposeDelegate disposer = CellPool<Cell>::Dispose) {
    return {&CellPool<Cell>::Retain(), VariableGetter<Cell>, setter, disposer};
}

/// Hands the cell back if the definition cannot be added.
template <typename Cell>
Cell& AddCell(Evaluator& evaluator, NameId id, const Definition& definition) {
    try {
        // This throws when the evaluator has no frame left, and then no frame would ever release
        // the cell.
        evaluator.AddDefinition(id, definition);
    } catch (...) {
        definition.Dispose();
        throw;
    }
    // From here the frame owns the cell, so the reference is good only until that frame is popped.
    return *static_cast<Cell*>(definition.UserData);
}

}  // namespace

inline namespace CoreExtensions {

template <ScriptValue T>
Definition VariableCache<T>::Retain(T value, bool isMutable) {
    auto definition = RetainCell<Variable<T>>(isMutable ? VariableSetter<Variable<T>> : nullptr);
    // A pooled cell may have served another variable, so the value is set before the definition is
    // handed out.
    static_cast<Variable<T>*>(definition.UserData)->SetValue(std::move(value));
    return definition;
}

template <ScriptValue T>
void VariableCache<T>::Reserve(int count) {
    CellPool<Variable<T>>::Reserve(count);
}

void ListCache::Reserve(int count) {
    CellPool<ListOwner>::Reserve(count);
}

// The count applies to each kind and is not a total: 10 reserves 10 cells for every type listed,
// lists and loop iterators included. Reactive cells are not reserved.
void ReserveCells(int count) {
    VariableCache<bool>::Reserve(count);
    VariableCache<int>::Reserve(count);
    VariableCache<float>::Reserve(count);
    VariableCache<OptionalString>::Reserve(count);
    ListCache::Reserve(count);
    CoreLoops::ReserveIterators(count);
}

Definition ListCache::Retain(const ArraySlice<Node>& items) {
    auto definition = RetainCell<ListOwner>(nullptr);
    static_cast<ListOwner*>(definition.UserData)->Items = items;
    return definition;
}

// Readonly holds for scripts only; the host can still change the value through the returned
// interface.
template <ScriptValue T>
IVariable<T>& DefineReadonly(Evaluator& evaluator, NameId id, T value) {
    return AddCell<Variable<T>>(evaluator, id, VariableCache<T>::Retain(std::move(value), false));
}

template <ScriptValue T>
IVariable<T>& DefineMutable(Evaluator& evaluator, NameId id, T value) {
    return AddCell<Variable<T>>(evaluator, id, VariableCache<T>::Retain(std::move(value), true));
}

void DefineList(Evaluator& evaluator, NameId id, const ArraySlice<Node>& items) {
    AddCell<ListOwner>(evaluator, id, ListCache::Retain(items));
}

// The template bodies are visible only in this source file, so other sources can link just the
// types instantiated here. A further script type needs its own lines in this group and in the
// reactive one below.
template struct VariableCache<bool>;
template struct VariableCache<int>;
template struct VariableCache<float>;
template struct VariableCache<OptionalString>;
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
Definition ReactiveVariableCache<T>::Retain(NameId id, T value, bool isMutable) {
    using Cell = ReactiveVariable<T>;
    // Passes the cell's own `Dispose`, since the default disposer would return the cell with its
    // subscribers still attached.
    auto definition = RetainCell<Cell>(isMutable ? VariableSetter<Cell> : nullptr, Cell::Dispose);
    auto& cell = *static_cast<Cell*>(definition.UserData);
    cell.Id = id;
    cell.SetValue(std::move(value));
    return definition;
}

template <ScriptValue T>
IReactiveVariable<T>& DefineMutableReactive(Evaluator& evaluator, NameId id, T value) {
    // The id is needed twice: the evaluator finds the variable by it, and the cell keeps it for
    // the release of its subscribers.
    return AddCell<ReactiveVariable<T>>(evaluator, id, ReactiveVariableCache<T>::Retain(id, std::move(value), true));
}

template struct ReactiveVariableCache<bool>;
template struct ReactiveVariableCache<int>;
template struct ReactiveVariableCache<float>;
template struct ReactiveVariableCache<OptionalString>;
template IReactiveVariable<bool>& DefineMutableReactive(Evaluator&, NameId, bool);
template IReactiveVariable<int>& DefineMutableReactive(Evaluator&, NameId, int);
template IReactiveVariable<float>& DefineMutableReactive(Evaluator&, NameId, float);
template IReactiveVariable<OptionalString>& DefineMutableReactive(Evaluator&, NameId, OptionalString);

}  // namespace ReactiveExtensions
}  // namespace Korvath::Bindings::Scripting
