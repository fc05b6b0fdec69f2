/*
 * Creates the ability entities of one robot and sets up their cooldowns. SpawnAbilities registers
 * each definition with the factory and lets a CooldownPlan assign timer indexes. It then pushes
 * the planned timers to the robot's buffer and links each ability to them.
 */
#include "battle/abilities/ability_spawning.h"

#include "battle/abilities/components.h"
#include "battle/lifetime/lifetime.h"
#include "battle/robots/components.h"
#include "ecs/world.h"

namespace Korvath::Battle {
namespace {

/// Hands out the cooldown timers of one robot.
class CooldownPlan {
public:
    explicit CooldownPlan(float initialGlobalCooldown) : _initialGlobalCooldown(initialGlobalCooldown) {}

    // Abilities with a global cooldown share one timer, while each local cooldown gets its own. If
    // two modules have both, the timers are global, first local, second local, and the modules
    // hold global 0 with local 1, and global 0 with local 2.
    [[nodiscard]] CooldownReference Add(const AbilityDefinition& definition, int level) {
        CooldownReference cooldown{.LocalIndex = CooldownReference::NoTimer, .GlobalIndex = CooldownReference::NoTimer};
        if (definition.TryGetOption(AbilityOptionKeys::CooldownGlobal, level, cooldown.GlobalCooldown)) {
            if (_globalIndex == CooldownReference::NoTimer) {
                _globalIndex = AddTimer(_initialGlobalCooldown);
            }
            cooldown.GlobalIndex = _globalIndex;
        }
        if (definition.TryGetOption(AbilityOptionKeys::CooldownLocal, level, cooldown.LocalCooldown)) {
            float initial = 0;
            // Without this option the timer starts at 0, so the local cooldown does not hold the
            // ability back at spawn.
            definition.TryGetOption(AbilityOptionKeys::CooldownInitial, level, initial);
            cooldown.LocalIndex = AddTimer(initial);
        }
        return cooldown;
    }

    [[nodiscard]] const std::vector<CooldownTimer>& Timers() const { return _timers; }

private:
    int AddTimer(float remainingTime) {
        _timers.push_back({remainingTime});
        return static_cast<int>(_timers.size()) - 1;
    }

    float _initialGlobalCooldown;
    int _globalIndex = CooldownReference::NoTimer;
    std::vector<CooldownTimer> _timers;
};

}  // namespace

std::vector<Entity> SpawnAbilities(Ecs::World& world, AbilitiesFactory& factory, Entity robotEntity,
                                   std::span<const AbilityDefinition> definitions, int robotLevel,
                                   float initialGlobalCooldown) {
    std::vector<Entity> entities(definitions.size());
    if (entities.empty()) {
        return entities;
    }
    const Slice<Entity> abilities(entities.data(), static_cast<int>(entities.size()));
    world.CreateEntities(abilities);
    // The slice views this same memory, so sorting here, before definitions are handed out, pairs
    // ascending entities with the order of `definitions`.
    std::ranges::sort(entities);
    world.AddTags<OneWaveLifeTag>(abilities, true);
    world.AddTags<AbilityTag>(abilities, true);

    CooldownPlan plan(initialGlobalCooldown);
    std::vector<CooldownReference> cooldowns;
    for (int i = 0; i < abilities.Length(); ++i) {
        world.AddComponent(abilities[i], AbilityDefinitionReference{factory.RegisterDefinition(definitions[i])});
        cooldowns.push_back(plan.Add(definitions[i], robotLevel));
    }
    world.AddComponents(abilities, AbilityOwner{robotEntity});
    world.AddComponents(abilities, AbilityLevelData{robotLevel});
    // The factory's Create reads the definition reference and the level, so both are added first.
    world.AddManagedComponents<IAbility>(abilities, true);
    world.AddComponents(abilities, world.GetComponentOrDefault<Team>(robotEntity));
    world.AddTag<IsPerkTag>(abilities[0]);

    // The plan counts from 0, so its indexes fit only a buffer that was empty before.
    for (const auto& timer : plan.Timers()) {
        world.RequireBuffer<CooldownTimer>(robotEntity).Push(timer);
    }
    for (int i = 0; i < abilities.Length(); ++i) {
        auto& cooldown = cooldowns[i];
        if (cooldown.LocalIndex == CooldownReference::NoTimer && cooldown.GlobalIndex == CooldownReference::NoTimer) {
            world.AddTag<AbilityIsActiveTag>(abilities[i]);
            // AbilityResetSystem selects only abilities that have both tags.
            world.AddTag<AbilityNeedResetTag>(abilities[i]);
        }
        // This asks about the whole robot: an ability without cooldowns also gets a reference if a
        // sibling has a timer. If there are no timers at all, none gets one, and the condition and
        // activation systems do not select them.
        if (!plan.Timers().empty()) {
            cooldown.Timers = world.GetBuffer<CooldownTimer>(robotEntity).Elide();
            world.AddComponent(abilities[i], cooldown);
        }
        world.RequireBuffer<AbilityItem>(robotEntity).Push(AbilityItem{abilities[i]});
    }
    return entities;
}

}  // namespace Korvath::Battle
