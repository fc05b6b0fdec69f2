/*
 * Carries one operation on a player from loading to saving and logs how it went. DoWith wraps the
 * operation in a unit of work and runs the caller's function; the other methods are the steps that
 * function can take. The player has to be found or created first, since migrations, triggers and
 * actions work on the PlayerData this gives, and a change reaches storage only through Save or
 * Commit. PlayerState is what the steps share: it keeps the player, its version and the last
 * catalog between operations, and DoWith drops that player when a failure may have left it changed
 * or outdated.
 */
#include "backend/engine/engine_core.h"

#include <type_traits>
#include <variant>

#include <fmt/core.h>

namespace Korvath::Backend {

namespace {

using Stage = OperationStage;
using Step = UnitOfWorkStep;

// 100 ms for the whole unit. The comparison is strict, so a unit of exactly 100 ms gives no
// warning.
constexpr TimeSpan SlowUnitOfWork{100 * TimeSpan::TicksPerMillisecond};

// Checks for null before InitHandler gets the hook by reference. The hook must be initialised
// before Execute, so both callers go through here.
template <typename Hook>
std::unique_ptr<Hook> MakeHook(const FactoryOf<Hook>& factory, const HandlerEnvironment& environment) {
    auto hook = Ensure::NotNull(factory(), "hook");
    HandlerUtils::InitHandler(*hook, environment);
    return hook;
}

// Hooks run in the order of the vector, each created just before its turn. One that throws keeps
// the later ones from running.
template <typename Hook>
void RunHooks(const std::vector<FactoryOf<Hook>>& factories, const HandlerEnvironment& environment) {
    for (const auto& factory : factories) {
        MakeHook(factory, environment)->Execute();
    }
}

/// Passes what an inventory reports to the hooks of one kind, and gathers their results for as long as it lives.
template <typename Hook>
class InventoryHooks {
public:
    InventoryHooks(const std::vector<FactoryOf<Hook>>& factories, const HandlerEnvironment& environment)
        : _factories(factories), _environment(environment) {}

    // Asks each hook about one report and answers with the whole gathered list, not only the new
    // part. If the first report yields A and the second B, the second answer is A, B.
    Things Apply(const auto&... added) {
        for (const auto& factory : _factories) {
            const auto things = MakeHook(factory, _environment)->Execute(added...);
            _things.insert(_things.end(), things.begin(), things.end());
        }
        return _things;
    }

private:
    // Both members are references, so the object must not outlive the configuration or the
    // environment it was built with.
    const std::vector<FactoryOf<Hook>>& _factories;
    const HandlerEnvironment& _environment;
    Things _things;
};

// An exception_ptr doesn't reveal its type, so the failure is thrown again here and sorted by the
// catch clauses.
bool IsOutdated(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const OptimisticLockException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// With no strategy configured no player is a bot. The first test also keeps an empty function from
// being called.
bool EngineCore::IsBot(const PlayerId& id) const {
    return Configuration.DetermineBotStrategy && Configuration.DetermineBotStrategy(id);
}

std::unique_ptr<IUnitOfWork> EngineCore::CreateUnitOfWork(PlayerState& state, OperationSource source,
                                                          std::string description) const {
    const auto catalog = Services.CatalogRepository.GetLatest();
    // A cached player was built with the catalog of its time, so a new catalog version forces a
    // reload. An empty LastUsedCatalog differs as well, which makes the first operation on a state
    // take this branch.
    if (state.LastUsedCatalog != Some(catalog->Version())) {
        state.DetachPlayer();
        state.LastUsedCatalog = catalog->Version();
    }
    return Services.UnitOfWorkFactory.Create({state, IsBot(state.PlayerId()), source, std::move(description), catalog,
                                              Configuration.Handlers.KnownTaskIds(), Configuration.WithdrawPriority});
}

void EngineCore::DoWith(PlayerState& state, OperationSource source, std::string description,
                        const std::function<void(IUnitOfWork&)>& operation) const {
    std::unique_ptr<IUnitOfWork> unit;
    // Declared after the unit, so it runs before the unit is destroyed, on success and on failure.
    // The state never keeps a context whose unit is gone.
    const ScopeExit detach([&] { state.DetachOperationContext(); });
    // Taken before the state is touched. The catch block compares it with the mark at that moment
    // to learn whether the player changed.
    const auto mark = state.Mark();
    try {
        unit = CreateUnitOfWork(state, source, std::move(description));
        unit->Lifecycle().Notify(Step::Begin);
        operation(*unit);
        // Reached only when the operation returned, so one that throws registers no analytics
        // actions.
        unit->Lifecycle().Notify(Step::SendAnalytics);
        if (const auto& actions = unit->Analytics().RegisteredActions(); !actions.empty()) {
            Services.AnalyticsService.RegisterActions(actions);
        }
        unit->Lifecycle().Notify(Step::End);
        DumpUnitOfWorkLifecycle(*unit);
    } catch (...) {
        // The cached player may hold half of the changes, or be older than the stored one. One that nothing changed,
        // as a command refused before its first event leaves it, is as it was and stays.
        if (state.Mark() != mark || IsOutdated(std::current_exception())) {
            state.DetachPlayer();
        }
        // Without a unit the failure came from CreateUnitOfWork, and there is no lifecycle to
        // print.
        if (unit) {
            _log->Error(unit->Lifecycle().ToString() + "\n---\n" + Describe(std::current_exception()));
        } else {
            _log->Error("Failed creating unit of work", std::current_exception());
        }
        throw;
    }
}

void EngineCore::DumpUnitOfWorkLifecycle(IUnitOfWork& unit) const {
    if (unit.Lifecycle().ElapsedTime() > SlowUnitOfWork) {
        _log->Warn("Unit of work was to long.\n" + unit.Lifecycle().ToString());
    } else if (_log->IsDebugEnabled()) {
        _log->Debug(unit.Lifecycle().ToString());
    }
}

Option<PlayerData> EngineCore::FindPlayerData(IUnitOfWork& unit) const {
    auto& state = unit.PlayerState();
    // Comes before the check for a cached player, because DoWith detached the previous context and
    // a kept player needs the current one too.
    state.AttachOperationContext(unit);
    if (!state.Player()) {
        unit.Lifecycle().Notify(Step::LoadPlayerData);
        const auto stored = Services.PlayerDataRepository.Load(unit);
        if (!stored) {
            return None;
        }
        auto player = std::make_unique<Player>(state.ReusableContext(), stored->Snapshot, unit.Catalog());
        PlayerData data{stored->Version, *player};
        // Brings the snapshot up to date with the transactions stored after it. The version is
        // read from data afterwards, and the player enters the state last, so a throw during the
        // replay leaves no half-built player cached.
        data.ApplyTransactions(stored->Transactions);
        state.SetPlayer(data.Version, std::move(player));
    }
    return PlayerData{*state.Version(), *state.Player()};
}

PlayerData EngineCore::GetPlayerData(IUnitOfWork& unit) const {
    return FindPlayerData(unit).GetOrThrow([&] { return PlayerNotFoundException(unit.PlayerId()); });
}

// The new player exists only in the state, at the initial version, until something saves it.
PlayerData EngineCore::CreatePlayerData(IUnitOfWork& unit, Option<MigrationId> lastKnownMigration) const {
    auto& state = unit.PlayerState();
    state.AttachOperationContext(unit);
    state.SetPlayer(PlayerDataVersion::Initial, std::make_unique<Player>(state.ReusableContext(), lastKnownMigration));
    return {PlayerDataVersion::Initial, *state.Player()};
}

// Walks the registered migrations and the applied ones side by side, relying on both being in
// ascending order. With 2 as the last known id, handlers 1 to 4 and 3 applied, it skips 1 and 2,
// matches 3 and runs 4. With 3 and 5 applied, a handler for 4 makes it throw, as migrations must
// not run out of order.
void EngineCore::ApplyMigrations(IUnitOfWork& unit, const PlayerData& player, bool newPlayer) const {
    const auto stage = EnterStage(unit, Stage::Migration, Step::ProcessMigrations);
    if (newPlayer) {
        return;
    }
    auto& migrations = player.Entities.Migrations;
    // Without a recorded id, -1 lets every migration from 0 up be considered.
    const auto lastKnown = migrations.LastKnownMigrationOnProfileCreate().GetOrElse(-1);
    std::size_t index = 0;
    for (const auto& [id, description] : Configuration.Handlers.MigrationHandlers()) {
        if (id <= lastKnown) {
            continue;
        }
        const auto& applied = migrations.AppliedMigrations();
        while (index < applied.size() && applied[index].Id < id) {
            ++index;
        }
        if (index == applied.size()) {
            InvokeHandler(description, unit, player, [&](IMigrationHandler& handler) { handler.Handle(unit); });
            // Registered only after the handler returned, so a migration that throws isn't marked
            // as applied.
            migrations.RegisterAppliedMigration(id);
        } else if (applied[index].Id != id) {
            throw OrvaneException(
                fmt::format("Unable to process migration {} because migration with greater id {} already applied",
                            id.Value(), applied[index].Id.Value()));
        }
    }
}

// The order matters: tasks and hooks already see the updated experiments, and hooks see what the
// due tasks changed. The inner blocks end each stage before the next begins.
void EngineCore::ApplyBeforeTriggers(IUnitOfWork& unit, const PlayerData& player, bool newPlayer) const {
    {
        const auto stage = EnterStage(unit, Stage::ResolveExperimentGroup, Step::ResolveExperiments);
        player.Entities.Experiments.UpdateExperimentsFrom(*unit.Catalog(), unit.Analytics(), newPlayer);
    }
    {
        const auto stage = EnterStage(unit, Stage::HandleScheduledTask, Step::ProcessTasks);
        // The schedule is polled anew after each task, so what a handler changes in it can affect
        // this same loop.
        while (const auto task = player.Entities.Schedule.PollReadyForExecution()) {
            ProcessTask(unit, player, *task);
        }
    }
    const auto stage = EnterStage(unit, Stage::BeforeCommandExecuteHook, Step::BeforeCommandExecuteHook);
    RunHooks(Configuration.BeforeCommandHooks, EnvironmentOf(unit, player));
}

void EngineCore::ApplyPostTriggers(IUnitOfWork& unit, const PlayerData& player) const {
    {
        const auto stage = EnterStage(unit, Stage::AfterCommandExecuteHook, Step::AfterCommandExecuteHook);
        RunHooks(Configuration.AfterCommandHooks, EnvironmentOf(unit, player));
    }
    // Set after the hooks, so they can still read the catalog version of the previous operation
    // from the profile.
    const auto stage = EnterStage(unit, Stage::UpdateLastUsedCatalog, Step::UpdateLastUsedCatalog);
    player.Entities.Profile.SetLastUsedCatalog(unit.Catalog()->Version());
}

void EngineCore::ProcessTask(IUnitOfWork& unit, const PlayerData& player, const ScheduledTask& task) const {
    const auto* description = Configuration.Handlers.TaskHandlers().Find(task.Id);
    // A task without a handler is logged and passed over, not thrown, so the player's operation
    // can go on.
    if (!description) {
        _log->Error("Task handler not found '" + task.Id.Value() + "'");
        return;
    }
    // The handler's context is made from the time the task was due, which may be earlier than the
    // current operation.
    const auto context = unit.CreateTaskContext(task.ExecuteAt);
    InvokeHandler(*description, unit, player,
                  [&](ITaskHandler& handler) { handler.Handle(*context, task.Parameters); });
}

// Listens to the inventory only while the action runs. The subscriptions are declared after the
// hook objects they refer to, so they end first, also when the action throws.
void EngineCore::InvokeAction(IUnitOfWork& unit, const PlayerData& player, const std::function<void()>& action) const {
    const auto environment = EnvironmentOf(unit, player);
    InventoryHooks itemHooks(Configuration.ItemAddedHooks, environment);
    InventoryHooks customThingHooks(Configuration.CustomThingHooks, environment);
    auto& inventory = player.Entities.Inventory;
    // Without hooks an adapter would only answer that nothing more was added, which its absence answers too.
    const auto onItem = Configuration.ItemAddedHooks.empty()
                            ? Subscription()
                            : inventory.OnItemAdded.Subscribe(
                                  [&](const ItemPtr& item, Things& things) { things = itemHooks.Apply(item); });
    const auto onCustomThing =
        Configuration.CustomThingHooks.empty()
            ? Subscription()
            : inventory.OnCustomThingsAdds.Subscribe([&](const std::string& name, int quantity, Things& things) {
                  things = customThingHooks.Apply(name, quantity);
              });
    action();
}

ISaveDataResult EngineCore::Save(IUnitOfWork& unit, const IDataToSave& data) const {
    unit.Lifecycle().Notify(Step::SavePlayerData);
    const auto result = Services.PlayerDataRepository.Save(unit, data);
    // Keeps the cached player in step with storage. After a save from version 7 to 8 the next
    // operation starts from 8 without loading; any other result leaves the version alone.
    if (const auto* increased = std::get_if<PlayerDataVersionIncreased>(&result)) {
        unit.PlayerState().UpdatePlayerVersion(increased->NewVersion);
    }
    return result;
}

Transaction EngineCore::Commit(IUnitOfWork& unit, const PlayerData& player, const IDataToSave& data) const {
    const auto saved = Save(unit, data);
    const auto* increased = std::get_if<PlayerDataVersionIncreased>(&saved);
    unit.Lifecycle().Notify(Step::Finish);
    // A command's result already holds the attributes as they were saved, and a bot's game has none of its own.
    const auto* command = std::visit(
        [](const auto& kept) -> const PlayerCommandResultTransaction* {
            // Matches types derived from the command result too. The pointer leads into data,
            // which outlives its use below.
            if constexpr (std::is_base_of_v<PlayerCommandResultTransaction, std::decay_t<decltype(kept)>>) {
                return &kept;
            } else {
                return nullptr;
            }
        },
        data);
    // Versions before and after: 7 and 8 when the save raised it, 7 and 7 when it did not.
    return {player.Version, increased ? increased->NewVersion : player.Version, unit.CreatedAt(),
            unit.RegisteredEvents(), command ? command->Attributes : unit.TransactionAttributes().ToReadonly()};
}

// Events and attributes are collected at this call, so whatever should be saved has to be
// registered before it.
Transaction EngineCore::Commit(IUnitOfWork& unit, const PlayerData& player) const {
    return Commit(
        unit, player,
        DataToSave::CommandResult(player, unit.RegisteredEvents(), unit.TransactionAttributes().ToReadonly()));
}

}  // namespace Korvath::Backend
