#pragma once

#include "bindings/lifetime.h"
#include "bindings/view_model.h"

namespace Korvath::Bindings {

KORVATH_ENUM(ConditionType, Equals, Greater, Less);
KORVATH_ENUM(ConditionsRule, AllTrue, AnyTrue, AllFalse);

/// Whether the conditions, as `isTrue` finds them, meet the rule.
template <typename Conditions, typename IsTrue>
[[nodiscard]] bool Satisfies(ConditionsRule rule, const Conditions& conditions, IsTrue isTrue) {
    const bool decisive = rule != ConditionsRule::AllTrue;
    for (const auto& condition : conditions) {
        if (isTrue(condition) == decisive) {
            return rule == ConditionsRule::AnyTrue;
        }
    }
    return rule != ConditionsRule::AnyTrue;
}

struct ComparisonOperator {
    ConditionType Condition = ConditionType::Equals;
    bool Inverse = false;

    template <typename Number>
    [[nodiscard]] bool Compare(Number left, Number right) const {
        switch (Condition) {
            case ConditionType::Equals: return Comparison::Equals(left, right) != Inverse;
            case ConditionType::Greater: return (left > right) != Inverse;
            case ConditionType::Less: return (left < right) != Inverse;
        }
        return false;
    }
};

/// A test of one property. A Boolean is its own answer, and a string can only be equal.
struct Condition {
    ComparisonOperator Operator;
    int Int = 0;
    float Float = 0;
    OptionalString String;

    /// Events and collections never match, even when inverted.
    [[nodiscard]] bool Match(const IReactive* reactive, PropertyType type) const;
};

/// A value computed from other properties. It listens to them only while somebody listens to it, and passes on each of
/// their changes.
class Expression : public virtual IReactive, public ISubscriber, public IDispatcherMonitor {
public:
    Expression() { _dispatcher.SetMonitor(this); }
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    Subscription Subscribe(Subscriber subscriber) override { return _dispatcher.Subscribe(std::move(subscriber)); }
    void OnChanged() override { _dispatcher.Dispatch(); }
    void OnUpdated(int subscribersCount) override;
    [[nodiscard]] std::string ToString() const override { return "Expression"; }

protected:
    /// Subscribes this expression to its sources, within `Lifetime`.
    virtual void Bind() = 0;
    [[nodiscard]] ILifetime& Lifetime() { return _lifetime; }

private:
    Dispatcher _dispatcher;
    DisposableCollection _lifetime;
    bool _bound = false;
};

template <typename T>
class ValueExpression : public Expression, public IProperty<T> {};

}  // namespace Korvath::Bindings
