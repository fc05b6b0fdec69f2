/*
 * Computes single values from bindings: conditions, comparisons, conversions, arithmetic and text.
 * The adapters follow one pattern: `ReadFields` fills the bindings, `Bind` subscribes to them, and
 * `Evaluate` reads them all again whenever one notifies. The base class then compares the result
 * with the stored one, so a recomputation that ends in an equal value stays silent. A new adapter
 * must subscribe to every binding that its `Evaluate` reads, or its result goes stale.
 */
#include <cmath>

#include "bindings/views/adapters/adapter.h"
#include "bindings/views/registration.h"
#include "engine/log.h"
#include "platform/numbers.h"

namespace Korvath::Bindings {
namespace {

using Engine::Field;

/// An adapter of one binding, which is also its short form.
template <typename T, typename SourceBinding>
class UnaryAdapter : public PropertyAdapter<T> {
protected:
    void ReadFields(Field& data) override { data.ReadShort("source", _source); }
    // `this->` is needed because the base depends on `T`, and its members are not found by a plain
    // name.
    void Bind() override { this->Subscribe(_source); }

    SourceBinding _source;
};

/// True from one event until another.
class BooleanByTriggerAdapter final : public BooleanPropertyAdapter {
    void ReadFields(Field& data) override {
        data.Read("falseEvent", _falseEvent);
        data.Read("trueEvent", _trueEvent);
        // The state before either event has fired.
        data.Read("state", _state);
    }

    void Bind() override {
        SetStateOn(_falseEvent, false);
        SetStateOn(_trueEvent, true);
    }

    void SetStateOn(const EventBinding& event, bool state) {
        // This handler is retained before `Subscribe` adds the adapter itself to the same event,
        // because `OnChanged` has to read the new state. An event that repeats the current state
        // notifies nobody.
        Lifetime().Retain(event.BoundEvent(), [this, state] { _state = state; });
        Subscribe(event);
    }

    bool Evaluate() override { return _state; }

    EventBinding _falseEvent;
    EventBinding _trueEvent;
    // Kept while the adapter is disabled, but events that fire in that time are missed, as the
    // subscriptions are released.
    bool _state = false;
};

/// A Boolean binding may be a condition, and reads false while it is unbound.
class ConditionAdapter final : public UnaryAdapter<bool, BooleanBinding> {
    // Replaces the base's reading, so the binding is named "condition" here and not "source".
    void ReadFields(Field& data) override { data.ReadShort("condition", _source); }
    bool Evaluate() override { return _source.GetValueOrDefault(); }
};

class MultiConditionAdapter final : public BooleanPropertyAdapter {
    void ReadFields(Field& data) override {
        data.ReadShort("conditions", _conditions);
        data.Read("rule", _rule);
    }

    void Bind() override {
        for (const auto& condition : _conditions) {
            Subscribe(condition);
        }
    }

    bool Evaluate() override {
        // Unbound conditions are not skipped: they take part in the rule as false.
        return Satisfies(_rule, _conditions, [](const BooleanBinding& each) { return each.GetValueOrDefault(); });
    }

    ConditionsRule _rule = ConditionsRule::AllTrue;
    std::vector<BooleanBinding> _conditions;
};

class EqualityAdapter final : public BooleanPropertyAdapter {
    void ReadFields(Field& data) override { ReadTuple(data, Named("first", _first), Named("second", _second)); }

    void Bind() override {
        Subscribe(_first);
        Subscribe(_second);
    }

    bool Evaluate() override { return _first.Equals(_second); }

    ValueBinding _first;
    ValueBinding _second;
};

class NumericComparisonAdapter final : public BooleanPropertyAdapter {
    void ReadFields(Field& data) override {
        // The operator comes between its operands, so the order of the tuple is that of the
        // written comparison.
        ReadTuple(data, Named("left", _left), Named("operator", _operator), Named("right", _right));
    }

    void Bind() override {
        Subscribe(_left);
        Subscribe(_right);
    }

    // The operator is fixed once read, so only the two operands can cause a new comparison.
    bool Evaluate() override { return _operator.Compare(_left.GetValueOrDefault(), _right.GetValueOrDefault()); }

    NumericBinding _left;
    NumericBinding _right;
    ComparisonOperator _operator;
};

class CollectionSizeAdapter final : public UnaryAdapter<int, CollectionBinding> {
    void ReadFields(Field& data) override { data.ReadShort("collection", _source); }

    int Evaluate() override {
        const auto collection = _source.BoundCollection();
        // Unbound counts as empty. When the source notifies but its length is the same, as after
        // one item is removed and another inserted, this adapter does not notify.
        return collection ? collection->Length() : 0;
    }
};

KORVATH_ENUM(RoundingMethod, Round, Ceil, Floor);

class IntegerRoundAdapter final : public UnaryAdapter<int, FloatBinding> {
    void ReadFields(Field& data) override {
        UnaryAdapter::ReadFields(data);
        data.Read("roundingMethod", _roundingMethod);
    }

    int Evaluate() override {
        const float value = _source.GetValueOrDefault();
        // For 2.5, Ceil gives 3, Floor gives 2 and Round gives 2, the even neighbour; 3.5 rounds
        // to 4. For -2.5, Ceil gives -2 and Floor -3. `Saturate` makes the conversion, since a
        // plain cast of a float beyond the range of int is undefined.
        switch (_roundingMethod) {
            case RoundingMethod::Ceil: return Numbers::Saturate(std::ceil(value));
            case RoundingMethod::Floor: return Numbers::Saturate(std::floor(value));
            default: return Numbers::Saturate(Numbers::RoundHalfToEven(value));
        }
    }

    RoundingMethod _roundingMethod = RoundingMethod::Round;
};

// Passes on one of two values. Both are subscribed to, whichever is chosen, so that no binding has
// to be added or dropped when the condition flips; a change of the one not chosen leads to an
// equal result and no notification.
template <typename T>
class SelectAdapter final : public PropertyAdapter<T> {
    void ReadFields(Field& data) override {
        ReadTuple(data, Named("condition", _condition), Named("whenTrue", _whenTrue), Named("whenFalse", _whenFalse));
    }

    void Bind() override {
        this->Subscribe(_condition);
        this->Subscribe(_whenTrue);
        this->Subscribe(_whenFalse);
    }

    // The choice is between the bindings, so the value of the other one is not read.
    T Evaluate() override { return (_condition.GetValueOrDefault() ? _whenTrue : _whenFalse).GetValueOrDefault(); }

    BooleanBinding _condition;
    TypedValueBinding<T> _whenTrue;
    TypedValueBinding<T> _whenFalse;
};

/// What is no number gives 0, and so does a property that is not of the kind its key names.
template <typename Number>
class ToNumberAdapter final : public UnaryAdapter<Number, ValueBinding> {
    Number Evaluate() override {
        const auto property = this->_source.LookupProperty();
        // A bare pointer is enough for the reads below, because `property` holds the object until
        // the method returns.
        const auto* source = property.get();
        // The kind comes from the binding's key, not from the object found, so it is known even
        // when the lookup gives null.
        switch (this->_source.PropertyType()) {
            case PropertyType::Boolean: return GetValueOrDefault<bool>(source) ? 1 : 0;
            // For a float result this is exact up to 16777216; beyond that, neighbouring integers
            // can become the same float.
            case PropertyType::Integer: return static_cast<Number>(GetValueOrDefault<int>(source));
            case PropertyType::Float: return FromFloat(GetValueOrDefault<float>(source));
            case PropertyType::String: {
                const auto text = GetValueOrDefault<OptionalString>(source);
                // A null string and a text that does not parse both end as 0, so the result does
                // not tell them from a real "0".
                return text ? FromFloat(TryParsePlainNumber(*text).value_or(0)) : Number();
            }
            // Events and collections have no single value to convert.
            default: return Number();
        }
    }

    static Number FromFloat(float value) {
        // The check is made when the template is compiled, so each version holds just its own
        // branch: the integer one goes through `Saturate`, the float one returns the value as it
        // is.
        if constexpr (std::is_same_v<Number, int>) {
            return Numbers::Saturate(value);
        } else {
            return value;
        }
    }
};

KORVATH_ENUM(Operation, Sum, Multiplication, Subtraction, Division);

class NumericOperationAdapter final : public FloatPropertyAdapter {
    void ReadFields(Field& data) override {
        ReadTuple(data, Named("operation", _operation), Named("operands", _operands));
    }

    void Bind() override {
        for (const auto& operand : _operands) {
            Subscribe(operand);
        }
    }

    float Evaluate() override {
        try {
            // Empty until the first operand, which becomes the starting value instead of being
            // combined with 0. So 10, 3, 2 give 5 under Subtraction, and 100, 5, 2 give 10 under
            // Division. One operand is returned as it is, and none gives 0.
            std::optional<float> result;
            for (const auto& operand : _operands) {
                const float value = operand.GetValueOrDefault();
                result = result ? Combine(*result, value) : value;
            }
            return result.value_or(0);
        } catch (const std::exception& error) {
            // An exception from reading an operand ends here, so it does not travel through
            // `OnChanged` to whoever dispatched the notification. The result is then 0, not the
            // last good value.
            Engine::Log::Warning(std::string("Math operation exception ") + error.what());
            return 0;
        }
    }

    [[nodiscard]] float Combine(float left, float right) const {
        switch (_operation) {
            case Operation::Multiplication: return left * right;
            case Operation::Subtraction: return left - right;
            // A zero divisor does not throw: with IEEE floats the result is an infinity or NaN, so
            // the handler in `Evaluate` does not see it.
            case Operation::Division: return left / right;
            default: return left + right;
        }
    }

    Operation _operation = Operation::Sum;
    std::vector<NumericBinding> _operands;
};

class StringFormatAdapter final : public StringPropertyAdapter {
    void ReadFields(Field& data) override { ReadTuple(data, Named("format", _format), Named("arguments", _arguments)); }
    void Bind() override { Subscribe(_arguments); }
    OptionalString Evaluate() override { return FormatBoxed(_format, _arguments.BoxedValues()); }

    // Plain text and not a binding, so the string is formatted again only when an argument
    // notifies or the adapter is enabled.
    std::string _format;
    ValueBindingArray _arguments;
};

class ToStringAdapter final : public UnaryAdapter<OptionalString, ValueBinding> {
    // The boxed value lets one adapter serve every kind of source, with no switch over the kinds
    // as in `ToNumberAdapter`.
    OptionalString Evaluate() override { return ToText(_source.BoxedValue()); }
};

}  // namespace

void Detail::RegisterValueAdapters() {
    auto& types = Engine::Types();
    // These names are what a component's key carries before the "#", as in
    // `ToStringAdapter#caption`, so changing one breaks the data that uses it. The templates are
    // added once for each value type, under names that differ from the class: `SelectAdapter<int>`
    // is "SelectIntegerAdapter".
    types.Add<BooleanByTriggerAdapter>("BooleanByTriggerAdapter");
    types.Add<ConditionAdapter>("ConditionAdapter");
    types.Add<MultiConditionAdapter>("MultiConditionAdapter");
    types.Add<EqualityAdapter>("EqualityAdapter");
    types.Add<NumericComparisonAdapter>("NumericComparisonAdapter");
    types.Add<CollectionSizeAdapter>("CollectionSizeAdapter");
    types.Add<IntegerRoundAdapter>("IntegerRoundAdapter");
    types.Add<SelectAdapter<int>>("SelectIntegerAdapter");
    types.Add<SelectAdapter<float>>("SelectFloatAdapter");
    types.Add<SelectAdapter<OptionalString>>("SelectStringAdapter");
    types.Add<ToNumberAdapter<int>>("ToIntegerAdapter");
    types.Add<ToNumberAdapter<float>>("ToFloatAdapter");
    types.Add<NumericOperationAdapter>("NumericOperationAdapter");
    types.Add<StringFormatAdapter>("StringFormatAdapter");
    types.Add<ToStringAdapter>("ToStringAdapter");
}

}  // namespace Korvath::Bindings
