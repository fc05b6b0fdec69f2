/*
 * Collects the battle's events from the world on each run and pushes them to the log as rows.
 * `Initialize` must come first, since it builds the groups that `Execute` walks through. Events
 * held in buffers go through `ForEachEvent`, while ability starts and stops are bare tags and go
 * through `LogAbilities`. Both resolve the entity with `RobotOf`, and a single `Notify` closes the
 * pass.
 */
#include "app/battle/log/battle_log_system.h"

#include "app/battle/views/components.h"
#include "app/match/battle_catalog.h"
#include "battle/abilities/ability.h"
#include "battle/abilities/components.h"
#include "battle/effects/status_effects.h"
#include "battle/robots/components.h"
#include "ecs/world.h"

namespace Korvath::App {

using namespace Battle;

// The catalog and the ability names are kept by reference, so both must outlive this system.
BattleLogSystem::BattleLogSystem(const Bindings::IViewModel& viewModel, const IKernel& kernel,
                                 const IAbilityInfoProvider& abilityNames)
    : _catalogService(kernel.Locate<IBattleCatalogService>()), _abilityNames(abilityNames), _presenter(viewModel) {}

void BattleLogSystem::Initialize() {
    // Each call creates a separate group, so the requirement added to one below does not narrow
    // the others. All of them need a robot definition and a team on the entity.
    const auto robots = [this]() -> Ecs::Group& { return CreateGroup().Require<RobotDefinitionId, Team>(); };
    _damaged = &robots().RequireBuffer<AppliedDamage>();
    _missed = &robots().RequireBuffer<DamageMissed>();
    _effectsAdded = &robots().RequireBuffer<StatusEffectAdded>();
    _effectsRemoved = &robots().RequireBuffer<StatusEffectRemoved>();
    _effectsResisted = &robots().RequireBuffer<StatusEffectResisted>();
    // These groups match ability entities, not robots. The ability must itself carry its owner's
    // definition and team, which is where `RobotOf` reads them.
    _abilitiesStarted = &robots().Require<AbilityDefinitionReference>().RequireTag<AbilityStartedTag>();
    _abilitiesStopped = &robots().Require<AbilityDefinitionReference>().RequireTag<AbilityStoppedTag>();
    _healed = &robots().RequireBuffer<AppliedHeal>();
}

void BattleLogSystem::Execute() {
    // Rows follow the kind of event and not the moment it happened: all damage of the pass comes
    // before the misses, effects, abilities and heals.
    ForEachEvent<AppliedDamage>(*_damaged, [this](const Robot& robot, const AppliedDamage& damage) {
        _presenter.PushDamageItem(robot, RobotOf(damage.Source).Name, damage);
        // Pushed after the damage row, so the fatal hit stands directly above the death it caused.
        if (damage.IsDead) {
            _presenter.PushIsDeadItem(robot);
        }
    });
    ForEachEvent<DamageMissed>(*_missed, [this](const Robot& robot, DamageMissed miss) {
        _presenter.PushDamageMissedItem(robot, RobotOf(miss.Source).Name);
    });
    LogEffects<StatusEffectAdded>(*_effectsAdded, &BattleLogPresenter::PushStatusAddedItem);
    LogEffects<StatusEffectRemoved>(*_effectsRemoved, &BattleLogPresenter::PushStatusRemovedItem);
    LogEffects<StatusEffectResisted>(*_effectsResisted, &BattleLogPresenter::PushStatusResistedItem);
    LogAbilities(*_abilitiesStarted, &BattleLogPresenter::PushAbilityStartItem);
    LogAbilities(*_abilitiesStopped, &BattleLogPresenter::PushAbilityStopItem);
    ForEachEvent<AppliedHeal>(
        *_healed, [this](const Robot& robot, AppliedHeal heal) { _presenter.PushHealItem(robot, heal.Durability); });
    _presenter.Notify();
}

template <typename Event, typename Push>
void BattleLogSystem::ForEachEvent(Ecs::Group& group, Push push) const {
    // The buffers run parallel to the group's entities, so index `i` must address both. A robot
    // may hold several events: two robots with 2 and 1 events give three calls of `push`.
    const auto events = group.GetBuffers<Event>();
    for (int i = 0; i < group.Length(); ++i) {
        for (const auto& event : events[i].Items()) {
            push(RobotOf(group.Entities()[i]), event);
        }
    }
}

template <typename Event>
void BattleLogSystem::LogEffects(Ecs::Group& group, void (BattleLogPresenter::*push)(const Robot&, std::string_view)) {
    // The event supplies only a type; its name is looked up in the world, and the member pointer
    // decides which message is written.
    ForEachEvent<Event>(group, [&](const Robot& robot, Event event) {
        (_presenter.*push)(robot, StatusEffects::GetEffectName(World(), event.Type));
    });
}

void BattleLogSystem::LogAbilities(const Ecs::Group& group,
                                   void (BattleLogPresenter::*push)(const Robot&, std::string_view)) {
    // A tag has no data to read, so being in the group is the event, and each entity gives one
    // row.
    for (const auto ability : group.Entities()) {
        const int definition = World().GetComponentOrDefault<AbilityDefinitionReference>(ability).Index;
        (_presenter.*push)(RobotOf(ability), _abilityNames.GetAbilityNameByIndex(definition));
    }
}

// The catalog is asked only when the entity has a definition, because `id` is filled by the same
// call that tests for it. The team is read separately, so an "unknown" name can still come with a
// real team.
BattleLogSystem::Robot BattleLogSystem::RobotOf(Entity entity) const {
    RobotDefinitionId id;
    return {World().TryGetComponent(entity, id) ? _catalogService.GetRobotByIndex(id.DefinitionIndex).id : "unknown",
            World().GetComponentOrDefault<Team>(entity).Id};
}

}  // namespace Korvath::App
