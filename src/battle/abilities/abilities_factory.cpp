/*
 * Keeps the ability definitions that are registered and builds scripted abilities from them for
 * the world. The index from RegisterDefinition is stored in an entity's
 * AbilityDefinitionReference; Create reads it back, finds the definition through two tables and
 * hands it to CreateAbility with the robot's level. A script provider has to be set before the
 * first ability is made, or CreateAbility throws.
 */
#include "battle/abilities/abilities_factory.h"

#include "battle/abilities/components.h"
#include "battle/abilities/scripts/scripted_ability.h"
#include "ecs/world.h"

namespace Korvath::Battle {
namespace {

// Options must match in order, key and plain value. Level functions and description order are not
// compared.
bool IsSameAbility(const AbilityDefinition& left, const AbilityDefinition& right) {
    return left.id == right.id && left.source == right.source &&
           std::ranges::equal(left.options, right.options, [](const Option& one, const Option& other) {
               return one.key == other.key && one._value == other._value;
           });
}

}  // namespace

AbilitiesFactory::AbilitiesFactory(AbilityEnvironment environment)
    : _environment(std::move(environment)), _scratch(std::make_unique<EvaluationScratch>()) {}

// Defined here because the header only declares EvaluationScratch, and deleting it needs the whole
// type.
AbilitiesFactory::~AbilitiesFactory() = default;

std::shared_ptr<AbilitiesFactory> AbilitiesFactory::Install(AbilityEnvironment environment) {
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<AbilitiesFactory> factory(new AbilitiesFactory(std::move(environment)));
    factory->_environment.World.SetupManagedFactory<IAbility>(factory);
    return factory;
}

void AbilitiesFactory::Reserve(int robots) {
    _scratch->Reserve(robots);
}

int AbilitiesFactory::RegisterDefinition(const AbilityDefinition& definition) {
    const auto known = std::ranges::find_if(_definitions, std::bind_front(IsSameAbility, std::cref(definition)));
    // Taken before the push below, which may invalidate the iterator. For a new definition, the
    // end position is the place it is about to get. Registering A, B and then A again answers 0, 1
    // and 2, with the table holding 0, 1, 0.
    _definitionOfIndex.push_back(static_cast<int>(known - _definitions.begin()));
    if (known == _definitions.end()) {
        _definitions.push_back(definition);
    } else {
        // Level functions cannot be compared, so the newest hold.
        known->options = definition.options;
    }
    return static_cast<int>(_definitionOfIndex.size()) - 1;
}

void AbilitiesFactory::SetScriptProvider(std::shared_ptr<const IAbilityScriptProvider> scriptProvider) {
    _scriptProvider = std::move(scriptProvider);
}

const AbilityDefinition& AbilitiesFactory::DefinitionAt(int index) const {
    return _definitions[Bindings::ElementAt(_definitionOfIndex, index)];
}

std::string AbilitiesFactory::GetAbilityNameByIndex(int index) const {
    return index < std::ssize(_definitionOfIndex) ? DefinitionAt(index).id : "";
}

std::shared_ptr<IAbility> AbilitiesFactory::CreateAbility(const std::string& id, const AbilityDefinition& definition,
                                                          int robotLevel) const {
    std::string script;
    if (!_scriptProvider || !_scriptProvider->TryGetAbilityScript(id, script)) {
        throw KeyNotFoundException("Unknown ability type id '" + id + "'");
    }
    return std::make_shared<ScriptedAbility>(_environment, *_scratch, definition, robotLevel, script);
}

void AbilitiesFactory::Create(EntityBatch entities, std::span<std::shared_ptr<IAbility>> items) {
    auto& world = _environment.World;
    for (int i = 0; i < entities.Length(); ++i) {
        // Both components must be on the entity before its IAbility is added, as SpawnAbilities
        // does.
        const auto& definition =
            DefinitionAt(world.GetComponentOrDefault<AbilityDefinitionReference>(entities[i]).Index);
        const int level = world.GetComponentOrDefault<AbilityLevelData>(entities[i]).Level;
        items[i] = CreateAbility(definition.id, definition, level);
    }
}

void AbilitiesFactory::Destroy(std::span<const std::shared_ptr<IAbility>> items) {
    std::vector<std::exception_ptr> failures;
    for (const auto& item : items) {
        try {
            // A null item or one that is not disposable is passed over.
            if (auto* disposable = dynamic_cast<IDisposable*>(item.get())) {
                disposable->Dispose();
            }
        } catch (...) {
            failures.push_back(std::current_exception());
        }
    }
    if (!failures.empty()) {
        throw AggregateException(std::move(failures), "Abilities destruction failed");
    }
}

}  // namespace Korvath::Battle
