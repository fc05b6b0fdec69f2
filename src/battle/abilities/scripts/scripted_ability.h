#pragma once

#include "battle/abilities/ability.h"
#include "battle/abilities/ability_definition.h"
#include "battle/abilities/scripts/script_context.h"
#include "bindings/scripting/host_definitions.h"
#include "bindings/scripting/json_reader.h"
#include "platform/disposable.h"

namespace Korvath::Battle {

/// An ability written as a state machine: a JSON object with one expression per state. See docs/abilities.md.
class ScriptedAbility final : public IAbility, public IDisposable {
public:
    static constexpr std::string_view EntryStateName = "entry";
    static constexpr std::string_view Condition = "condition";

    /// The options are read once, at `robotLevel`. Throws `JsonReaderException` for a malformed script. The ability
    /// must not outlive `scratch`.
    ScriptedAbility(const AbilityEnvironment& environment, EvaluationScratch& scratch,
                    const AbilityDefinition& definition, int robotLevel, std::string_view script);

    /// True also in a state that the script does not have, where nothing ever happens.
    [[nodiscard]] bool IsActive() const override { return !_currentState.empty(); }
    void Reset() override;
    void Integrate(Entity robotEntity, float timeDelta) override;
    [[nodiscard]] bool CheckActivationCondition(Entity robotEntity) override;
    void Dispose() override;

private:
    struct CustomTimer {
        /// A string node.
        Node Name;
        float Seconds = 0;
    };

    void DefineAbilityFunctions();
    /// The only argument of a function, as a string node.
    [[nodiscard]] Node NameArgument(const Arguments& tail);
    [[nodiscard]] CustomTimer* FindTimer(const Node& name);
    void StartTimer(const Node& timerName);
    [[nodiscard]] float GetTimer(const Node& timerName);
    void SetState(std::string_view stateName);
    /// The expression of a state, or null.
    [[nodiscard]] const Node* FindState(std::string_view name) const;

    Bindings::Scripting::NodeMap _stateNodes;
    Bindings::Scripting::Evaluator _evaluator;
    ScriptContext _context;
    /// "state-time"; null once disposed.
    Bindings::Scripting::IVariable<float>* _timer = nullptr;
    std::string _currentState;
    /// Those of the condition and of the current state, found when they are named rather than in every step.
    const Node* _conditionNode = nullptr;
    const Node* _currentNode = nullptr;
    std::vector<CustomTimer> _customTimers;
};

}  // namespace Korvath::Battle
