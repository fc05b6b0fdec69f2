/*
 * Runs small scripts, written as JSON arrays, through an evaluator and compares a one-line text of
 * the outcome with the expected one. The fixture parses a script, evaluates it and prints either
 * type and value or the failure, so one table of string pairs covers results and errors alike.
 * Cases of one test share an evaluator and run in order. Later tests reach past the table to
 * frames, pooled cells, subscriptions and delayed calls.
 */
#include <algorithm>

#include <fmt/core.h>
#include <gmock/gmock.h>

#include "bindings/scripting/host_definitions.h"
#include "bindings/scripting/json_reader.h"
#include "engine/support/test_engine.h"

namespace Korvath::Bindings::Scripting {
namespace {

using testing::ElementsAre;

struct Scripts : testing::Test, Testing::TestEngine {
    /// The script is written with single quotes. The outcome is its type and value, or its failure.
    std::string Run(std::string script) {
        std::ranges::replace(script, '\'', '"');
        try {
            const auto value = Host.Evaluate(JsonExtensions::Parse<Node>(script));
            // An atom is printed directly because converting one to a string fails with "Invalid
            // cast from Atom to string".
            return fmt::format("{} {}", ToString(value.Type),
                               value.Type == NodeType::Atom ? value.ToString() : Convert<std::string>(value));
        } catch (const EvaluationException& error) {
            return Text::Replace(error.what(), "\nEvaluation stack: ", " @ ");
        } catch (const Exception& error) {
            return fmt::format("{}: {}", error.TypeName(), error.what());
        }
    }

    void Expect(std::initializer_list<std::pair<std::string, std::string>> cases) {
        for (const auto& [script, outcome] : cases) {
            EXPECT_EQ(Run(script), outcome) << script;
        }
    }

    Evaluator Host;
};

// A head of ['+'] is applied to the rest, giving 3, while ['+', 1] is just the first of several
// expressions, of which the last gives the result, 2. The integer 2147483648 fits in 64 bits and
// wraps to -2147483648 in 32, but 9223372036854775808 is 2^63 and is refused. The run of 100,000
// brackets must end in the depth error, not exhaust the call stack.
TEST_F(Scripts, AreReadFromJsonArrays) {
    Expect({
        {"[]", "List []"},
        {"[':hello']", "String hello"},
        {"[['+'], 1, 2]", "Integer 3"},
        {"[['+', 1], 2]", "Integer 2"},
        {"['list', [], ':', 2.5, true]", "List [[], , 2.5, True]"},
        {"[2147483648]", "Integer -2147483648"},
        {"[9223372036854775808]", "JsonReaderException: The integer 9223372036854775808 does not fit in 64 bits"},
        {"[1, null]", "JsonReaderException: Unexpected token type Null"},
        {"[{}]", "JsonReaderException: Unexpected token type StartObject"},
        {"[1, /* no */ 2]", "JsonReaderException: Unexpected token type Comment"},
        {"5", "JsonReaderException: "},
        {std::string(100'000, '['), "JsonReaderException: The script is nested deeper than 256 levels"},
    });

    const auto states = JsonExtensions::Parse<NodeMap>(R"({"start": ["+", 1, 2], "stop": []})");
    EXPECT_EQ(Host.Evaluate<int>(states.at("start")), 3);
    EXPECT_EQ(states.at("stop"), Node::Nil);
    for (const auto* bad : {"[]", R"({"start": 1})", R"({"start": {}})", R"({"start": [1)", ""}) {
        EXPECT_THROW((void)JsonExtensions::Parse<NodeMap>(bad), JsonReaderException) << bad;
    }
}

// The undefined 'never' marks operands that must not be evaluated, since calling it would fail.
// Setting the integer 'x' to 2.7 stores 2, and 'y' took its 1 beforehand, hence 3. Integer sums
// pass through float, which is why 16777217 comes back as 16777216.
TEST_F(Scripts, ComputeTheirValues) {
    // In the 'each' case the elements are evaluated as they are reached: 'n' is 1 after the first,
    // so the second is 2 and the total 3; evaluated up front, the total would be 2. Floats inside
    // lists are compared with a tolerance, yet the integer 1 differs from 1.0.
    Expect({
        {"['unbound']", "String unbound"},
        {"['let', ['x', 1, 'y', 'x'], ['set', 'x', 2.7], ['+', 'x', 'y']]", "Integer 3"},
        {"['let', ['x', 1], ['let', ['x', 2], 'x'], 'x']", "Integer 1"},
        {"[['do', ['def', 'x', 1]], ['is-defined', 'x']]", "Boolean False"},
        {"['if', 0.0000009, 1]", "List []"},
        {"['if', '#false', 1, 2]", "Integer 2"},
        {"['when', -3, 1, 2]", "Integer 2"},
        {"['cond', false, 1, 3]", "Integer 3"},
        {"['cond', false, 1, 0, 2]", "List []"},
        {"['case', ':b', ':a', 1, 'b', 2, 3]", "Integer 2"},
        {"['case', ['atom', ':a'], ['atom', ':a'], 1]", "List []"},
        {"['==', 1, 1.0]", "Boolean False"},
        {"['==', ['list', 1.0], ['list', 1.0000005]]", "Boolean True"},
        {"['!=', 1, 2, ['never', 1]]", "Boolean True"},
        {"['>', 5, 3, 4]", "Boolean True"},
        {"['<=', 5, 3, 5]", "Boolean True"},
        {"['>=', 1, 2]", "Boolean False"},
        {"['all', 1, 0, ['never', 1]]", "Boolean False"},
        {"['any', 0, 2.5, ['never', 1]]", "Boolean True"},
        {"['none', 0, ['not', 1]]", "Boolean True"},
        {"['bool', ': TRUE ']", "Boolean True"},
        {"['bool', ['list']]", "Boolean False"},
        {"['int', ':1.5']", "Integer 0"},
        {"['int', 3e9]", "Integer 2147483647"},
        {"['float', ':1,234.5']", "Float 1234.5"},
        {"['str', ['list', 0.0001, 0.00001, 12345678.0]]", "String [0.0001, 1E-05, 1.234568E+07]"},
        {"['atom', false]", "Atom #false"},
        {"['+', true, true]", "Integer 2"},
        {"['+', 16777217, 0]", "Integer 16777216"},
        {"['-', 10, 3, 2.5]", "Float 4.5"},
        {"['-', ':aéc']", "String céa"},
        {"['-', -2147483648]", "Integer -2147483648"},
        {"['*', 5, 3]", "Integer 15"},
        {"['/', 4]", "Float 0.25"},
        {"['/', 1, 0]", "Float Infinity"},
        {"['let', ['i', 0], ['while', ['<', 'i', 3], ['set', 'i', ['+', 'i', 1]]]]", "Integer 3"},
        {"['until', true, 7]", "Integer 7"},
        {"['let', ['n', 0], ['each', 'x', ['list', 1, ['+', 'n', 1]], ['set', 'n', ['+', 'n', 'x']]], 'n']",
         "Integer 3"},
        {"['count', 'x', ['list', 1, 0, 2.5], 'x']", "Integer 2"},
        {"['count', 'x', ['list', 'x'], ['==', 'x', []]]", "Integer 1"},
        {"['element', 1.9, ['list', 5, ['+', 3, 3]]]", "Integer 6"},
        {"[['def-reactive', 'hp', 3], ['def-reactive:float', 'mp'], ['+', 'hp', 'mp']]", "Float 3"},
    });
}

// The part after @ lists the open frames from the outermost inwards, so a bad operand of '+'
// inside 'not' inside 'do' reads [:global:do:not], without '+' itself. An overflowing integer sum
// fails without a stack, unlike ['int', 3e9], which stops at 2147483647.
TEST_F(Scripts, FailWithTheirEvaluationStack) {
    Expect({
        {"['if']", "Invalid parameters count. Expected from 2 to 3 but was 0 @ [:global]"},
        {"['when']", "Invalid parameters count. Expected at least 1 but was 0 @ [:global]"},
        {"['case']", "Invalid parameters count. Expected at least 1 but was 0 @ [:global]"},
        {"['delay']", "Invalid parameters count. Expected at least 1 but was 0 @ [:global]"},
        {"['do', ['#true', 1]]", "Invalid parameters count. Expected 0 but was 1 @ [:global:do]"},
        {"['do', ['not', ['f', 1]]]", "Evaluation of undefined atom 'f' @ [:global:do]"},
        {"['do', ['not', ['+', 1, ':2']]]", "Invalid cast from String to float @ [:global:do:not]"},
        {"['str', ['list', 'x']]", "Invalid cast from Atom to string @ [:global]"},
        {"['count', 'x', ['list', 1]]", "Invalid cast from List to bool @ [:global]"},
        {"['set', 'x', 1]", "Variable 'x' not found @ [:global]"},
        {"[['def', 'l', ['list']], ['set', 'l', 1]]", "Variable is readonly 'l' @ [:global:do]"},
        {"['def', 'x', ['atom', ':y']]", "Unable to define variable of type Atom @ []"},
        {"['def-reactive', 'x', []]", "Unable to define reactive variable of type List @ []"},
        {"['let', ['x', 1, 'y'], 0]", "Bad formatted `let` expression @ [:global]"},
        {"['each', 'x', 1]", "Invalid node type. Expected List but was Integer @ [:global]"},
        {"['element', 2, ['list', 1, 2]]", "Index out of range. Expected range [0, 2) but was 2 @ [:global]"},
        {"['atom', 1]", "Unable to convert value to atom @ [:global]"},
        {"['-', ['atom', ':a']]", "Can't find inverted value for type Atom @ [:global]"},
        {"['+', 2147483647, 1]", "OverflowException: Value was either too large or too small for an Int32."},
    });
    // The element is a script that reads element 0 of its own list, so each read starts another
    // until the depth limit ends it.
    EXPECT_THAT(Run("[['def', 'l', ['list', ['element', 0, 'l']]], ['element', 0, 'l']]"),
                testing::StartsWith("Evaluation is nested deeper than 256 levels @ [:global:do:element:element"));
    // The failure must still have closed the 'do' frame that held 'l'.
    EXPECT_EQ(Run("['is-defined', 'l']"), "Boolean False");
}

// The first script logs 6 and 1 from 'half', then 3 and 0.5 from 'tag'. The second logs 8 before
// its atom fails to become a string. The third logs nothing, as the parameter count is checked
// before an argument is evaluated. Joined, that is 6130.58.
TEST_F(Scripts, CallTheHostWithArgumentsEvaluatedFromLeftToRight) {
    std::string calls;
    auto& owner = DefineReadonly(Host, "owner", 1);
    DefineFunction<int, float>(Host, "half", [&](int value) {
        calls += ToText(value);
        return static_cast<float>(value) / 2;
    });
    DefineAction<int, std::string>(Host, "tag",
                                   [&](int robot, const std::string& tag) { calls += ToText(robot) + tag; });
    // The host may write through the returned cell although scripts may not. 'half' must see this
    // 6, not the 1 given at the definition.
    owner.SetValue(6);

    Expect({
        {"['tag', ['half', 'owner'], ['half', 1]]", "List []"},
        {"['tag', ['half', 8], ['atom', ':a']]", "Invalid cast from Atom to string @ [:global]"},
        {"['tag', ['half', 9]]", "Invalid parameters count. Expected 2 but was 1 @ [:global]"},
        {"['set', 'owner', 2]", "Variable is readonly 'owner' @ [:global]"},
    });
    EXPECT_EQ(calls, "6130.58");
}

TEST_F(Scripts, PooledCellsComeBackWithTheirNewValue) {
    Host.PushFrame("fight");
    auto* const released = &DefineReadonly(Host, "x", 7);
    Host.PopFrame();
    // The cell released with the frame now serves 'y', so a leftover 7 would show in the ['y']
    // case below.
    EXPECT_EQ(&DefineReadonly(Host, "y", 3), released);

    const auto items = JsonExtensions::Parse<Node>("[1, 2]").Tail;
    // The last argument decides whether scripts may set the variable. 'set' yields the value it
    // was given while the cell keeps its own type: 'mp' answers 2.7 and then holds 2.
    Host.AddDefinition("hp", VariableCache<float>::Retain(2.5f, true));
    Host.AddDefinition("armor", VariableCache<int>::Retain(4, false));
    Host.AddDefinition("path", ListCache::Retain(items));
    Host.AddDefinition("mp", ReactiveVariableCache<int>::Retain("mp", 1, true));
    Expect({
        {"['y']", "Integer 3"},
        {"['set', 'hp', 1]", "Integer 1"},
        {"['hp']", "Float 1"},
        {"['set', 'armor', 1]", "Variable is readonly 'armor' @ [:global]"},
        {"['path']", "List [1, 2]"},
        {"['set', 'mp', 2.7]", "Float 2.7"},
        {"['mp']", "Integer 2"},
    });
}

TEST_F(Scripts, ReactiveVariablesNotifyOnExactChangeAndAreCutWithTheirFrame) {
    int changes = 0;
    Host.PushFrame("fight");
    const auto subscription = DefineMutableReactive(Host, "hp", 1.0f).Subscribe([&] { ++changes; });

    // Setting 1 again is no change. 1.0000001 is one, as the comparison is exact, and the first
    // NaN from 0 / 0 is another. NaN after NaN is none, which makes two.
    Run("[['set', 'hp', 1], ['set', 'hp', 1.0000001], ['set', 'hp', ['/', 0, 0]], ['set', 'hp', ['/', 0, 0]]]");
    Host.PopFrame();
    DefineMutableReactive(Host, "mp", 5.0f).SetValue(6);

    EXPECT_EQ(changes, 2);
    EXPECT_THAT(Logged.Texts(), ElementsAre("Subscription at 'hp' is leaked with 'AnonymousSubscriber'"));
}

TEST_F(Scripts, DelaysRunLaterUnlessTheEvaluatorIsDisposedEvenWithAFailure) {
    std::vector<std::string> said;
    DefineAction<std::string>(Host, "say", [&](const std::string& text) { said.push_back(text); });
    Host.AddDefinition("fragile", {.OnDispose = [](void*) { throw Exception("broken"); }});

    // The delayed 'say' runs after 'let' has closed its frame, so 'x' is unbound by then and
    // yields its own name, while the immediate one says 1.
    Run("['let', ['x', 1], ['delay', 0.5, ['say', 'x']], ['delay', 2, ['say', ':late']], ['say', 'x']]");
    StepFor(1);
    EXPECT_THAT([&] { Host.Dispose(); }, testing::ThrowsMessage<EvaluationException>(
                                             "Frame definitions cleanup exception\nEvaluation stack: []"));
    // Three seconds have now passed, beyond the delay of 2, yet "late" is not said: Dispose
    // dropped the pending call although it threw.
    StepFor(2);

    EXPECT_THAT(said, ElementsAre("1", "x"));
    EXPECT_THROW(Host.Dispose(), EvaluationException);
}

TEST(Evaluators, KnowOnlyTheModulesThatTheyAreGiven) {
    Evaluator evaluator({CoreModules::All & ~CoreModules::Async, false});
    EXPECT_TRUE(evaluator.TryGetDefinition("def-reactive"));
    EXPECT_THROW(evaluator.Evaluate(Node::CreateAtom("delay")), EvaluationException);
    EXPECT_FALSE(Evaluator::Create(EvaluationSettings::DefaultEmpty)->TryGetDefinition("do"));
}

}  // namespace
}  // namespace Korvath::Bindings::Scripting
