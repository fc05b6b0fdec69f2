/*
 * Runs an ability as a state machine whose states are expressions parsed from JSON. The
 * constructor fills the evaluator with the option and timer variables and the host functions, then
 * looks up the condition and the starting state. In a step, Integrate advances the clocks and
 * evaluates the current state, which can call back through the `ability/` functions to change the
 * state or start timers. Both evaluating methods call Begin first, because the owner and robot
 * indexes are read from scratch storage that other abilities also use.
 */
#include "battle/abilities/scripts/scripted_ability.h"

namespace Korvath::Battle {

using namespace Bindings::Scripting;

namespace {

/// No delays and no reactive variables: a script acts only within a step.
constexpr EvaluationSettings Settings{
    .ExposedCoreModules = CoreModules::Base | CoreModules::Comparison | CoreModules::Conversion | CoreModules::Logic |
                          CoreModules::Branching | CoreModules::Loops | CoreModules::Math,
    .EvaluateUnboundAtomAsString = true,
};

Node Ignore(ScriptContext&, const Arguments&) {
    return {};
}

}  // namespace

// The host functions keep `this` and the address of `_context`, so the object must stay at one
// address. A script without an entry state starts with an empty state name and is inactive.
ScriptedAbility::ScriptedAbility(const AbilityEnvironment& environment, EvaluationScratch& scratch,
                                 const AbilityDefinition& definition, int robotLevel, std::string_view script)
    : _stateNodes(JsonExtensions::Parse<NodeMap>(script)),
      _evaluator(Settings),
      _context(environment, scratch, _evaluator),
      _currentState(_stateNodes.contains(EntryStateName) ? EntryStateName : "") {
    for (const auto& option : definition.options) {
        // An option with the key `damage` becomes the variable `$damage`.
        DefineReadonly(_evaluator, "$" + option.key, option.GetValue(robotLevel));
    }
    DefineReadonly(_evaluator, "owner", ScriptContext::OwnerIndex);
    _timer = &DefineReadonly(_evaluator, "state-time", 0.0f);
    // The condition lies in the same map as the states. Pointers into the map stay valid because
    // it changes only in Dispose.
    _conditionNode = FindState(Condition);
    _currentNode = FindState(_currentState);

    DefineAbilityFunctions();
    DefineWorldFunctions(_context);
    DefineRobotFunctions(_context);
    DefineSelectionFunctions(_context);
    DefineStatusFunctions(_context);
    for (const auto* name : {"debug/string-format", "debug/info", "debug/warning", "debug/error"}) {
        _context.Define<Ignore>(name);
    }
}

void ScriptedAbility::DefineAbilityFunctions() {
    _evaluator.Define("ability/start-timer", [this](Evaluator&, const Arguments& tail) {
        StartTimer(NameArgument(tail));
        return Node();
    });
    _evaluator.Define("ability/get-timer", [this](Evaluator&, const Arguments& tail) {
        return Node::CreateFloat(GetTimer(NameArgument(tail)));
    });
    _evaluator.Define("ability/set-state", [this](Evaluator&, const Arguments& tail) {
        SetState(NameArgument(tail).Text());
        return Node();
    });
    DefineAction<>(_evaluator, "ability/halt", [this] { SetState(""); });
}

Node ScriptedAbility::NameArgument(const Arguments& tail) {
    _context.ExpectCount(tail, 1);
    return _context.String(tail[0]);
}

// The pointer holds only until a timer is added or the timers are cleared.
ScriptedAbility::CustomTimer* ScriptedAbility::FindTimer(const Node& name) {
    const auto timer = std::ranges::find(_customTimers, name, &CustomTimer::Name);
    return timer == _customTimers.end() ? nullptr : &*timer;
}

void ScriptedAbility::StartTimer(const Node& timerName) {
    if (auto* timer = FindTimer(timerName)) {
        timer->Seconds = 0;
    } else {
        _customTimers.push_back({timerName});
    }
}

float ScriptedAbility::GetTimer(const Node& timerName) {
    const auto* timer = FindTimer(timerName);
    if (timer == nullptr) {
        _context.Fail("There is no timer with name: " + timerName.ToString());
    }
    return timer->Seconds;
}

const Node* ScriptedAbility::FindState(std::string_view name) const {
    const auto state = _stateNodes.find(name);
    return state == _stateNodes.end() ? nullptr : &state->second;
}

// The name is copied before the lookup, so the caller's text need only last for this call. Zeroing
// the clock shows at once to the rest of the running expression; the new state first runs in the
// next step, where with a step of 0.1 it reads a state time of 0.1.
void ScriptedAbility::SetState(std::string_view stateName) {
    _currentState = stateName;
    _currentNode = FindState(_currentState);
    _timer->SetValue(0);
}

void ScriptedAbility::Reset() {
    _currentState = EntryStateName;
    _currentNode = FindState(_currentState);
    _customTimers.clear();
}

bool ScriptedAbility::CheckActivationCondition(Entity robotEntity) {
    if (_conditionNode == nullptr) {
        return true;
    }
    _context.Begin(robotEntity);
    return _evaluator.Evaluate<bool>(*_conditionNode);
}

void ScriptedAbility::Integrate(Entity robotEntity, float timeDelta) {
    // The node stays in the map while it runs, even if the state changes meanwhile.
    const auto* state = _currentNode;
    if (state == nullptr) {
        return;
    }
    _context.Begin(robotEntity);
    _timer->SetValue(_timer->Value() + timeDelta);
    // Timers advance before the expression runs, so one started in this step still reads 0 until
    // the next.
    for (auto& timer : _customTimers) {
        timer.Seconds += timeDelta;
    }
    _evaluator.Evaluate(*state);
}

void ScriptedAbility::Dispose() {
    // The exchange makes a second call do nothing. The node pointers are dropped before the map
    // they point into is emptied, and Integrate then returns early.
    if (std::exchange(_timer, nullptr) != nullptr) {
        _conditionNode = _currentNode = nullptr;
        _stateNodes.clear();
        _evaluator.Dispose();
    }
}

}  // namespace Korvath::Battle
