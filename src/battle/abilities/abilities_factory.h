#pragma once

#include "battle/abilities/ability.h"
#include "battle/abilities/ability_definition.h"
#include "battle/abilities/ability_environment.h"
#include "ecs/tables/managed_table_data.h"

namespace Korvath::Battle {

struct EvaluationScratch;

/// Makes the `IAbility` of every entity that is given one, from its `AbilityDefinitionReference`, its
/// `AbilityLevelData` and the script of the definition's id.
class AbilitiesFactory final : public Ecs::IManageComponentFactory<IAbility>, public IAbilityInfoProvider {
public:
    /// Makes a factory and sets it up in the environment's world, which keeps it as long as any ability.
    static std::shared_ptr<AbilitiesFactory> Install(AbilityEnvironment environment);
    ~AbilitiesFactory() override;

    /// Gives the evaluations that the abilities share room for the robots that a battle's scripts select at once.
    void Reserve(int robots);

    /// Every call answers the next index, also for a definition that is known already.
    int RegisterDefinition(const AbilityDefinition& definition);
    void SetScriptProvider(std::shared_ptr<const IAbilityScriptProvider> scriptProvider);

    [[nodiscard]] std::string GetAbilityNameByIndex(int index) const override;

    /// Throws `KeyNotFoundException` for an id without a script, and `JsonReaderException` for a malformed one. The
    /// ability must not outlive the factory.
    [[nodiscard]] std::shared_ptr<IAbility> CreateAbility(const std::string& id, const AbilityDefinition& definition,
                                                          int robotLevel) const;

    void Create(EntityBatch entities, std::span<std::shared_ptr<IAbility>> items) override;
    /// Disposes all of them, then throws an `AggregateException` of those that failed.
    void Destroy(std::span<const std::shared_ptr<IAbility>> items) override;

private:
    explicit AbilitiesFactory(AbilityEnvironment environment);

    [[nodiscard]] const AbilityDefinition& DefinitionAt(int index) const;

    AbilityEnvironment _environment;
    /// What the evaluations of all its abilities use in turn.
    std::unique_ptr<EvaluationScratch> _scratch;
    std::shared_ptr<const IAbilityScriptProvider> _scriptProvider;
    /// Each wave registers its abilities again, so indexes that mean the same definition share one copy.
    std::vector<AbilityDefinition> _definitions;
    std::vector<int> _definitionOfIndex;
};

}  // namespace Korvath::Battle
