#pragma once

#include "backend/engine/handlers/handlers.h"
#include "backend/engine/persistence/repositories.h"
#include "backend/model/player/personal_data.h"
#include "backend/model/records/references.h"

namespace Korvath::Backend {

/// Makes a fresh instance for each use.
template <typename T>
using FactoryOf = std::function<std::unique_ptr<T>()>;

/// What the host supplies. All of it must outlive the engine.
struct EngineServices {
    IUnitOfWorkFactory& UnitOfWorkFactory;
    IPlayerDataRepository& PlayerDataRepository;
    IPlayerGameResultsRepository& PlayerGameResultsRepository;
    IPlayerPurchaseRepository& PlayerPurchaseRepository;
    ICatalogRepository& CatalogRepository;
    IAnalyticsService& AnalyticsService;
    IPushNotificationService& PushNotificationService;
};

/// Written before the first operation, and only read afterwards.
struct EngineConfiguration {
    Backend::Handlers Handlers;
    ModelBindersCollection ModelBinders;
    /// With their times to live; kept for the storage.
    OrderedMap<BundlePath, TimeSpan> IndexedAttributes;
    std::vector<FactoryOf<IAfterItemAddedToInventoryHook>> ItemAddedHooks;
    std::vector<FactoryOf<ICustomThingAddsToInventoryHook>> CustomThingHooks;
    std::vector<FactoryOf<IBeforeCommandExecuteHook>> BeforeCommandHooks;
    std::vector<FactoryOf<IAfterCommandExecuteHook>> AfterCommandHooks;
    std::vector<FactoryOf<IItemReferencesFactory>> ItemReferencesFactories;
    std::shared_ptr<const IPersonalDataProvider> PersonalDataProvider;
    CurrencySourcePriority WithdrawPriority = CurrencySourcePriority::Default();
    std::function<bool(const PlayerId&)> DetermineBotStrategy;
    FactoryOf<IMatchmakingInfoProvider> MatchmakingInfoProvider;
};

/// The steps from which the engine's operations are put together.
class EngineCore {
public:
    explicit EngineCore(const EngineServices& services) : Services(services) {}

    const EngineServices Services;
    EngineConfiguration Configuration;

    [[nodiscard]] bool IsBot(const PlayerId& id) const;

    /// Runs one unit of work. A failure drops the cached player, is logged, and passes on.
    void DoWith(PlayerState& state, OperationSource source, std::string description,
                const std::function<void(IUnitOfWork&)>& operation) const;

    template <typename Operation>
    auto Execute(PlayerState& state, OperationSource source, std::string description, Operation operation) const {
        std::optional<std::invoke_result_t<Operation, IUnitOfWork&>> result;
        DoWith(state, source, std::move(description), [&](IUnitOfWork& unit) { result.emplace(operation(unit)); });
        return std::move(*result);
    }

    [[nodiscard]] Option<PlayerData> FindPlayerData(IUnitOfWork& unit) const;
    /// Throws `PlayerNotFoundException`.
    [[nodiscard]] PlayerData GetPlayerData(IUnitOfWork& unit) const;
    /// Caches a player who has nothing.
    [[nodiscard]] PlayerData CreatePlayerData(IUnitOfWork& unit, Option<MigrationId> lastKnownMigration) const;

    void ApplyMigrations(IUnitOfWork& unit, const PlayerData& player, bool newPlayer) const;
    /// Experiments, due tasks, and the hooks before a command.
    void ApplyBeforeTriggers(IUnitOfWork& unit, const PlayerData& player, bool newPlayer) const;
    /// The hooks after a command, and the profile's last used catalog.
    void ApplyPostTriggers(IUnitOfWork& unit, const PlayerData& player) const;
    /// A task without a handler is logged and dropped.
    void ProcessTask(IUnitOfWork& unit, const PlayerData& player, const ScheduledTask& task) const;

    /// Runs the action with the inventory's hooks attached.
    void InvokeAction(IUnitOfWork& unit, const PlayerData& player, const std::function<void()>& action) const;

    /// Makes the handler and hands it to `call`, as `InvokeAction` does.
    template <typename Contract, typename Call>
    void InvokeHandler(const HandlerDescription<Contract>& description, IUnitOfWork& unit, const PlayerData& player,
                       Call call) const {
        const auto environment = EnvironmentOf(unit, player);
        const auto handler = description.Factory(environment);
        HandlerUtils::InitHandler(*handler, environment);
        InvokeAction(unit, player, [&] { call(*handler); });
    }

    [[nodiscard]] HandlerEnvironment EnvironmentOf(IUnitOfWork& unit, const PlayerData& player) const {
        return {unit, PlayerScope(player.Entities), Configuration.ModelBinders};
    }

    ISaveDataResult Save(IUnitOfWork& unit, const IDataToSave& data) const;
    /// Saves the data, and answers with all that the unit has done.
    Transaction Commit(IUnitOfWork& unit, const PlayerData& player, const IDataToSave& data) const;
    Transaction Commit(IUnitOfWork& unit, const PlayerData& player) const;

private:
    [[nodiscard]] std::unique_ptr<IUnitOfWork> CreateUnitOfWork(PlayerState& state, OperationSource source,
                                                                std::string description) const;
    void DumpUnitOfWorkLifecycle(IUnitOfWork& unit) const;

    std::shared_ptr<ILog> _log = LogManager::Create("Engine");
};

/// Opens a stage and notes its step.
inline Subscription EnterStage(IUnitOfWork& unit, OperationStage stage, UnitOfWorkStep step) {
    auto scope = unit.ProcessStage(stage);
    unit.Lifecycle().Notify(step);
    return scope;
}

}  // namespace Korvath::Backend
