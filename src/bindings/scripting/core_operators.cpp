// The built-ins that compute a value from their arguments.
#include <functional>

#include "bindings/scripting/built_ins.h"
#include "platform/text.h"

namespace Korvath::Bindings::Scripting {

using namespace EvaluationCore;

namespace {

// Argument checks are left to `Test`, which must return a Boolean node, since its Boolean field is
// read without a look at the type. `Test` gets no user data.
template <ActionDelegate Test>
Node Negated(Evaluator& evaluator, const Arguments& tail, void*) {
    return Node::CreateBoolean(!Test(evaluator, tail, nullptr).Value.Boolean);
}

/// Stops evaluating at the first argument from `first` on that fails the test.
template <typename Test>
Node AllPass(const Arguments& tail, int first, Test test) {
    // `subspan` needs `first` to be no greater than the number of arguments. The callers make sure
    // of that by asking for at least two before they come here.
    return Node::CreateBoolean(std::ranges::all_of(tail.Items().subspan(first), test));
}

Node Equals(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectMinArgsCount(evaluator, 2, tail.Length());
    // Evaluated once and kept, so side effects of the first argument happen a single time however
    // many values follow.
    const auto first = evaluator.Evaluate(tail[0]);
    return AllPass(tail, 1, [&](const Node& other) { return evaluator.Evaluate(other) == first; });
}

/// The first argument against each later one; those are not compared with each other.
template <typename Order>
Node Ordered(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectMinArgsCount(evaluator, 2, tail.Length());
    // Both sides are compared as 32-bit floats, so the integers 16777216 and 16777217 count as
    // equal.
    const auto first = evaluator.Evaluate<float>(tail[0]);
    return AllPass(tail, 1, [&](const Node& other) { return Order()(first, evaluator.Evaluate<float>(other)); });
}

// With `Truth` false this asks whether every argument is false, and it stops at the first true
// one.
template <bool Truth>
Node AllAre(Evaluator& evaluator, const Arguments& tail, void*) {
    ExpectMinArgsCount(evaluator, 2, tail.Length());
    return AllPass(tail, 0, [&](const Node& argument) { return evaluator.Evaluate<bool>(argument) == Truth; });
}

// Shared by the built-ins that take exactly one argument; it checks the count before evaluating.
Node OnlyArgument(Evaluator& evaluator, const Arguments& tail) {
    ExpectArgsCount(evaluator, 1, tail.Length());
    return evaluator.Evaluate(tail[0]);
}

Node Not(Evaluator& evaluator, const Arguments& tail, void*) {
    return Node::CreateBoolean(!Convert<bool>(OnlyArgument(evaluator, tail)));
}

Node ToBoolean(Evaluator& evaluator, const Arguments& tail, void*) {
    const auto value = OnlyArgument(evaluator, tail);
    switch (value.Type) {
        // Only the word itself counts, in any case and with space around it: " True " gives true,
        // while "1" and "yes" give false.
        case NodeType::String: return Node::CreateBoolean(Text::EqualsIgnoreCase(Text::Trim(value.Text()), "true"));
        // A list is true when it has items; the items themselves are not examined.
        case NodeType::List: return Node::CreateBoolean(value.Tail.Length() > 0);
        default: return Node::CreateBoolean(Convert<bool>(value));
    }
}

// The parser is a template argument, so each instantiation is a plain function that fits
// `ActionDelegate` and needs no user data.
template <typename Number, std::optional<Number> (*TryParse)(std::string_view)>
Node ToNumber(Evaluator& evaluator, const Arguments& tail, void*) {
    const auto value = OnlyArgument(evaluator, tail);
    // Text that does not parse gives 0 instead of a failure. Other types go through `Convert`,
    // which may throw.
    return NodeConverter<Number>::From(value.Type == NodeType::String ? TryParse(value.Text()).value_or(0)
                                                                      : Convert<Number>(value));
}

Node ToStringNode(Evaluator& evaluator, const Arguments& tail, void*) {
    return Node::CreateString(Convert<OptionalString>(OnlyArgument(evaluator, tail)));
}

// The atom is returned as data and not looked up here. Numbers and lists have no atom form and
// fail.
Node ToAtom(Evaluator& evaluator, const Arguments& tail, void*) {
    const auto value = OnlyArgument(evaluator, tail);
    switch (value.Type) {
        case NodeType::Boolean: return Node::CreateAtom(value.Value.Boolean ? "#true" : "#false");
        case NodeType::String:
        case NodeType::Atom: return Node::CreateAtom(value.Text());
        default: throw evaluator.MakeException("Unable to convert value to atom");
    }
}

// The running result of `Fold`. It stays a double until `ToNode` picks the node type, so 1 + 2
// gives the integer 3 and 1 + 2.0 the float 3.
struct Total {
    double Value = 0;
    bool HasFloat = false;

    /// Without a float among the operands the value is whole, so there is nothing to round.
    [[nodiscard]] Node ToNode() const {
        if (HasFloat) {
            return Node::CreateFloat(static_cast<float>(Value));
        }
        // The cast below is undefined outside the range of int, so this must come first. The
        // limits lie half a unit beyond the smallest and largest int, which lets both of them
        // pass. Written as a negated range, the test also rejects NaN.
        if (!(Value > -2147483648.5 && Value < 2147483647.5)) {
            throw OverflowException("Value was either too large or too small for an Int32.");
        }
        return Node::CreateInteger(static_cast<int>(Value));
    }
};

/// Every operand, integers too, passes through a 32-bit float.
template <typename Operation>
Total Fold(Evaluator& evaluator, const Arguments& tail, std::optional<double> start = std::nullopt) {
    // Without a start value, at least one operand is needed for `*start` to hold something at the
    // end.
    ExpectMinArgsCount(evaluator, 1, tail.Length());
    bool hasFloat = false;
    for (const auto& argument : tail.Items()) {
        const auto value = evaluator.Evaluate(argument);
        const double operand = Convert<float>(value);
        // The type is taken from the evaluated node, because after the conversion every operand
        // looks like a float.
        hasFloat |= value.Type == NodeType::Float;
        // Without a start the first operand becomes the start: 10, 3, 2 under minus runs 10, 7, 5.
        start = start ? Operation()(*start, operand) : operand;
    }
    return {*start, hasFloat};
}

Node Add(Evaluator& evaluator, const Arguments& tail, void*) {
    return Fold<std::plus<>>(evaluator, tail, 0).ToNode();
}

Node Sub(Evaluator& evaluator, const Arguments& tail, void*) {
    // A single argument is negated rather than folded, as a fold would return it unchanged. No
    // arguments at all go to `Fold`, whose check fails.
    return tail.Length() == 1 ? evaluator.Evaluate(tail[0]).Inverse() : Fold<std::minus<>>(evaluator, tail).ToNode();
}

Node Mul(Evaluator& evaluator, const Arguments& tail, void*) {
    return Fold<std::multiplies<>>(evaluator, tail).ToNode();
}

// The result is a float even for whole operands, so 7 / 2 gives 3.5; `HasFloat` is ignored.
Node Div(Evaluator& evaluator, const Arguments& tail, void*) {
    const auto quotient = static_cast<float>(Fold<std::divides<>>(evaluator, tail).Value);
    // A single argument gives its reciprocal: the fold returns 4 unchanged and the result is 0.25.
    return Node::CreateFloat(tail.Length() == 1 ? 1 / quotient : quotient);
}

}  // namespace

void CoreComparison::Expose(Evaluator& evaluator) {
    constexpr ActionDelegate Greater = Ordered<std::greater<>>;
    constexpr ActionDelegate Less = Ordered<std::less<>>;
    // The negated forms rest on their opposites: 2 <= 2 holds because 2 > 2 does not. `!=` is true
    // as soon as one later value differs from the first.
    Register(evaluator, {
                            {"==", Equals},
                            {"!=", Negated<Equals>},
                            {">", Greater},
                            {"<=", Negated<Greater>},
                            {"<", Less},
                            {">=", Negated<Less>},
                        });
}

void CoreLogic::Expose(Evaluator& evaluator) {
    // `any` is the negation of `none`: for false, true the all-false test stops at the second
    // argument with false, which is turned into true.
    Register(evaluator,
             {{"all", AllAre<true>}, {"any", Negated<AllAre<false>>}, {"none", AllAre<false>}, {"not", Not}});
}

void CoreConversion::Expose(Evaluator& evaluator) {
    Register(evaluator, {
                            {"bool", ToBoolean},
                            {"int", ToNumber<int, Numbers::TryParseInt>},
                            {"float", ToNumber<float, TryParseGroupedFloat>},
                            {"str", ToStringNode},
                            {"atom", ToAtom},
                        });
}

void CoreMath::Expose(Evaluator& evaluator) {
    Register(evaluator, {{"+", Add}, {"-", Sub}, {"*", Mul}, {"/", Div}});
}

}  // namespace Korvath::Bindings::Scripting
