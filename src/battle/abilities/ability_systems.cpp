/*
 * Moves abilities through their life by adding and removing tags. Abilities of capable robots
 * become candidates, the condition system drops those that are cooling or whose script declines,
 * and activation turns the rest into active ones that need a reset. Active abilities are
 * integrated until their script ends them, and halting then restarts their local cooldown. The
 * timers live in a buffer on the robot, and abilities reach them by index through their
 * CooldownReference.
 */
#include "battle/abilities/ability_systems.h"

#include "battle/abilities/ability.h"
#include "battle/abilities/components.h"
#include "battle/robots/modifications.h"
#include "bindings/scripting/evaluator.h"
#include "engine/log.h"

namespace Korvath::Battle {
namespace {

/// Opens the timer lists that abilities name, with one look-up of their pool for a whole group.
class CooldownTimers {
public:
    explicit CooldownTimers(Ecs::World& world)
        : _pool(&world.TableManager().PoolOf(world.GetBufferComponentType<CooldownTimer>())) {}

    [[nodiscard]] Ecs::BufferAccess<CooldownTimer> Of(const CooldownReference& cooldown) const {
        return {cooldown.Timers, *_pool};
    }

private:
    Ecs::Buffer* _pool;
};

// A negative index stands for no timer, which is never running. Timers are not stopped at 0 and
// may be well below it, hence the comparison.
bool IsRunning(const Ecs::BufferAccess<CooldownTimer>& timers, int index) {
    return index >= 0 && timers[index].RemainingTime > 0;
}

void Restart(const Ecs::BufferAccess<CooldownTimer>& timers, int index, float seconds) {
    if (index >= 0) {
        timers.Items()[index].RemainingTime = seconds;
    }
}

/// The script's answer, or false after logging its failure. A broken script must not stop the step, but a fault of the
/// world, or an overflow of the script's arithmetic, is no script error: it leaves the system.
template <typename Script>
bool AskScript(Script script) {
    try {
        return script();
    } catch (const Bindings::Scripting::EvaluationException&) {
        Engine::Log::Exception(std::current_exception());
    } catch (const Bindings::Scripting::ConversionException&) {
        Engine::Log::Exception(std::current_exception());
    }
    return false;
}

}  // namespace

Ecs::Group& AbilityCooldownSystem::Select() {
    return CreateAliveRobotsGroup().RequireBuffer<CooldownTimer>().Require<Modifications::Cooldown>();
}

void AbilityCooldownSystem::Process(Ecs::Group& group) {
    const auto timers = group.GetBuffers<CooldownTimer>();
    const auto recharges = group.GetComponentsAccess<Modifications::Cooldown>();
    for (int i = 0; i < group.Length(); ++i) {
        for (auto& timer : timers[i].Items()) {
            // The modification changes the speed of recharging: with a fraction of 0.5, a step of
            // 0.1 seconds takes 0.15 off, and with -1 the timer stands still.
            timer.RemainingTime -= TimeDelta() * (recharges[i].Fraction + 1);
        }
    }
}

Ecs::Group& AbilityStateSystem::Select() {
    return CreateAliveRobotsGroup().Require<Modifications::Flags>().RequireBuffer<AbilityItem>();
}

// Sorts abilities by whether their robot can act. An incapable robot only loses the chance to
// start abilities: those already active keep their active tag here.
void AbilityStateSystem::Process(Ecs::Group& group) {
    const auto flags = group.GetComponentsAccess<Modifications::Flags>();
    const auto abilities = group.GetBuffers<AbilityItem>();
    // Each ability lands in exactly one of the two lists, so the total is enough room for either.
    int count = 0;
    for (int i = 0; i < group.Length(); ++i) {
        count += abilities[i].Length();
    }

    auto candidates = Arena().CreateReducer<Entity>(count);
    auto barred = Arena().CreateReducer<Entity>(count);
    for (int i = 0; i < group.Length(); ++i) {
        for (const auto& item : abilities[i].Items()) {
            (flags[i].IsIncapable() ? barred : candidates).Keep(true, item.AbilityEntity);
        }
    }
    // The list was gathered robot by robot, so its entities need not be in ascending order yet.
    std::ranges::sort(barred.Values());
    World().RemoveTagComponents<AbilityCanBeActivatedTag>(barred.Values());
    World().AddTags<AbilityCanBeActivatedTag>(candidates.Values(), false);
}

Ecs::Group& AbilityConditionSystem::Select() {
    return CreateGroup()
        .RequireTag<AbilityCanBeActivatedTag>()
        .Require<CooldownReference, AbilityOwner>()
        .RequireManaged<IAbility>()
        .ExcludeTag<AbilityIsActiveTag>();
}

void AbilityConditionSystem::Process(Ecs::Group& group) {
    const auto isPerk = group.HasTags<IsPerkTag>();
    const auto cooldowns = group.GetComponents<CooldownReference>();
    const auto owners = group.GetComponents<AbilityOwner>();
    const auto abilities = group.GetManagedComponents<IAbility>();
    const CooldownTimers cooldownTimers(World());
    auto dropped = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        const auto timers = cooldownTimers.Of(cooldowns[i]);
        const bool isCooling =
            IsRunning(timers, cooldowns[i].GlobalIndex) || IsRunning(timers, cooldowns[i].LocalIndex);
        // A perk ignores its cooldowns. For the others the script is not even asked while a timer
        // runs. A script that fails counts as a refusal.
        const bool mayStart = (isPerk[i] || !isCooling) &&
                              AskScript([&] { return abilities[i]->CheckActivationCondition(owners[i].RobotEntity); });
        dropped.Keep(!mayStart, group.Entities()[i]);
    }
    // Dropping is not final: AbilityStateSystem tags the abilities of capable robots again when it
    // next runs.
    World().RemoveTagComponents<AbilityCanBeActivatedTag>(dropped.Values());
}

Ecs::Group& AbilityActivationSystem::Select() {
    return CreateGroup()
        .RequireTag<AbilityCanBeActivatedTag>()
        .Require<CooldownReference>()
        .ExcludeTag<AbilityIsActiveTag>();
}

void AbilityActivationSystem::Process(Ecs::Group& group) {
    const auto isPerk = group.HasTags<IsPerkTag>();
    const auto cooldowns = group.GetComponentsAccess<CooldownReference>();
    const CooldownTimers cooldownTimers(World());
    auto started = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        const auto timers = cooldownTimers.Of(cooldowns[i]);
        // The global timer is tested again because abilities of one robot share it and several may
        // have passed the condition. If two modules are ready with a global cooldown of 2, the
        // first starts and sets the timer to 2, so the second finds it running and has to wait. A
        // perk starts regardless, but its restart still holds back the modules that come after it.
        if (isPerk[i] || !IsRunning(timers, cooldowns[i].GlobalIndex)) {
            started.Keep(true, group.Entities()[i]);
            Restart(timers, cooldowns[i].GlobalIndex, cooldowns[i].GlobalCooldown);
        }
    }
    World().AddTags<AbilityIsActiveTag>(started.Values(), true);
    // Asks AbilityResetSystem to bring the ability back to its entry state, so a new run does not
    // continue from where the last one ended.
    World().AddTags<AbilityNeedResetTag>(started.Values(), true);
    World().AddTags<AbilityStartedTag>(started.Values(), true);
}

Ecs::Group& AbilityResetSystem::Select() {
    return CreateGroup().RequireTag<AbilityNeedResetTag, AbilityIsActiveTag>().RequireManaged<IAbility>();
}

void AbilityResetSystem::Process(Ecs::Group& group) {
    const auto abilities = group.GetManagedComponents<IAbility>();
    for (int i = 0; i < group.Length(); ++i) {
        // Not wrapped in AskScript, so an exception from here leaves the system and the tags stay
        // in place.
        abilities[i]->Reset();
    }
    group.RemoveTags<AbilityNeedResetTag>();
}

Ecs::Group& AbilityApplicationSystem::Select() {
    return CreateGroup().RequireTag<AbilityIsActiveTag>().Require<AbilityOwner>().RequireManaged<IAbility>();
}

void AbilityApplicationSystem::Process(Ecs::Group& group) {
    const auto owners = group.GetComponents<AbilityOwner>();
    const auto abilities = group.GetManagedComponents<IAbility>();
    auto stopped = ChooseAmong(group);
    for (int i = 0; i < group.Length(); ++i) {
        // Whether the ability is still active is asked after the step, so it can start and stop
        // within one. If the script fails, the answer is false: the ability stays active and is
        // integrated again next time.
        const bool hasStopped = AskScript([&] {
            abilities[i]->Integrate(owners[i].RobotEntity, TimeDelta());
            return !abilities[i]->IsActive();
        });
        stopped.Keep(hasStopped, group.Entities()[i]);
    }
    World().RemoveTagComponents<AbilityIsActiveTag>(stopped.Values());
    World().AddTags<AbilityHaltedTag>(stopped.Values(), true);
    World().AddTags<AbilityStoppedTag>(stopped.Values(), true);
}

Ecs::Group& AbilityHaltSystem::Select() {
    return CreateGroup().RequireTag<AbilityHaltedTag>().Require<CooldownReference>();
}

// The local cooldown counts from the end of the ability, unlike the global one, which activation
// restarts at its beginning. Abilities without a local timer pass through Restart unchanged.
void AbilityHaltSystem::Process(Ecs::Group& group) {
    const CooldownTimers cooldownTimers(World());
    for (const auto& cooldown : group.GetComponents<CooldownReference>()) {
        Restart(cooldownTimers.Of(cooldown), cooldown.LocalIndex, cooldown.LocalCooldown);
    }
    // Removing the tag makes the restart happen once for each halt. Otherwise the timer would be
    // set back on every run and never reach 0.
    group.RemoveTags<AbilityHaltedTag>();
}

}  // namespace Korvath::Battle
