/*
 * Tests property values against conditions and connects an expression to its sources on demand.
 * `Condition::Match` picks the operand by the given type and leaves numbers to `MatchNumber`; a
 * source that is not a property of that type fails the test, which `Inverse` turns into a match.
 * `Expression::OnUpdated` follows the subscriber count of the expression's own dispatcher.
 */
#include "bindings/expression.h"

namespace Korvath::Bindings {
namespace {

template <typename Number>
bool MatchNumber(const ComparisonOperator& comparison, const IReactive* reactive, Number operand) {
    const auto* property = dynamic_cast<const IProperty<Number>*>(reactive);
    return property ? comparison.Compare(property->Value(), operand) : comparison.Inverse;
}

}  // namespace

bool Condition::Match(const IReactive* reactive, PropertyType type) const {
    switch (type) {
        case PropertyType::Boolean: return GetValueOrDefault(reactive, false) != Operator.Inverse;
        case PropertyType::Integer: return MatchNumber(Operator, reactive, Int);
        case PropertyType::Float: return MatchNumber(Operator, reactive, Float);
        case PropertyType::String: {
            const auto* property = dynamic_cast<const IProperty<OptionalString>*>(reactive);
            // `Greater` and `Less` count as unequal here, so with `Inverse` they match whatever
            // the string is.
            const bool isEqual = property && Operator.Condition == ConditionType::Equals &&
                                 Comparison::String(property->Value(), String);
            return isEqual != Operator.Inverse;
        }
        default: return false;
    }
}

void Expression::OnUpdated(int subscribersCount) {
    // Going from 1 subscriber to 2 changes nothing. `_bound` is set after `Bind`, so a `Bind` that
    // throws is tried again at the next update with subscribers.
    if (subscribersCount > 0 && !_bound) {
        Bind();
        _bound = true;
    } else if (subscribersCount == 0 && _bound) {
        _lifetime.Release();
        _bound = false;
    }
}

}  // namespace Korvath::Bindings
