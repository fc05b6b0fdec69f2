#pragma once

#include "backend/common/function_ref.h"
#include "backend/engine/engine_core.h"
#include "backend/engine/finished_game_handler.h"

namespace Korvath::Backend {

/// What the parameters of `GetOrCreatePlayer` may hold.
namespace AuthParameters {
inline constexpr const char* DeviceId = "device_id";
}

struct GetPlayerResultExtensions {
    /// Filled only for the administration panel.
    ReferencesSnapshot References;
};

struct GetPlayerResult {
    /// After the transaction.
    PlayerSnapshot Player;
    Backend::Transaction Transaction;
    GetPlayerResultExtensions Extensions;
};

struct MatchmakingInfo {
    PlayerSnapshot Player;
    PlayerDataVersion PlayerVersion;
    ReadonlyBundle Data;
};

/// Runs the operations of a game server, each as one unit of work on one player.
///
/// The host configures it first. Afterwards any thread may call it, but one `PlayerState` serves one operation at a
/// time. An operation whose handler throws saves and sends nothing. One that repeats a transaction id, a purchase, a
/// job or a game answers as it did the first time.
class Engine {
public:
    static constexpr std::string_view MigrationJobHandlerId = "orvane-migration-job-handler";

    using CustomAction = std::function<void(const CatalogPtr&, const ExecutionScope&, const PlayerScope&)>;

    explicit Engine(const EngineServices& services);
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Engine& AddHandlers(const std::function<void(HandlersConfig&)>& configurator);
    Engine& AddIndexedAttribute(const BundlePath& attr, TimeSpan ttl);
    Engine& AddHook(FactoryOf<IAfterItemAddedToInventoryHook> hook);
    Engine& AddHook(FactoryOf<ICustomThingAddsToInventoryHook> hook);
    Engine& AddHook(FactoryOf<IBeforeCommandExecuteHook> hook);
    Engine& AddHook(FactoryOf<IAfterCommandExecuteHook> hook);
    Engine& AddItemReferencesFactory(FactoryOf<IItemReferencesFactory> factory);
    template <NamedType T, typename Function>
    Engine& AddModelBinder(Function bind) {
        _core.Configuration.ModelBinders.Bind<T>(std::move(bind));
        return *this;
    }
    Engine& SetPersonalDataProvider(std::shared_ptr<const IPersonalDataProvider> personalDataProvider);
    Engine& SetDetermineBotStrategy(std::function<bool(const PlayerId&)> strategy);
    Engine& SetCurrencySourcePriority(CurrencySourcePriority priority);
    Engine& SetMatchmakingInfoProvider(FactoryOf<IMatchmakingInfoProvider> factory);

    /// Full type names.
    [[nodiscard]] std::vector<std::string_view> RegisteredCommands() const;
    /// Full type names by their short ones.
    [[nodiscard]] const auto& RegisteredGameStatistics() const { return Registry().GameStatisticsTypes(); }
    [[nodiscard]] Option<std::string_view> FindFinishedGameStatisticsTypeByName(std::string_view name) const {
        return Registry().FindFinishedGameStatisticsTypeByName(name);
    }
    [[nodiscard]] bool IsBot(const PlayerId& id) const { return _core.IsBot(id); }

    /// The only operation that does not throw `PlayerNotFoundException` for a player who is not stored yet. It does not
    /// look for its transaction id.
    GetPlayerResult GetOrCreatePlayer(PlayerState& state, OperationSource source, const RequestId& requestId,
                                      const TransactionId& transactionId, const ReadonlyBundle& parameters,
                                      const ProfileAttributes& attributes, bool trackSession,
                                      bool isAuthServiceRequest) const;
    Transaction Handle(PlayerState& state, OperationSource source, const RequestId& requestId,
                       const TransactionId& transactionId, const ICommand& command) const;
    Transaction HandlePurchase(PlayerState& state, OperationSource source, const RequestId& requestId,
                               const IPurchase& purchase) const;
    /// Runs the action in the place of a command's handler.
    Transaction Execute(PlayerState& state, OperationSource source, const RequestId& requestId,
                        const TransactionId& transactionId, const CustomAction& action) const;
    PlayerGameResult HandleFinishedGameResults(PlayerState& state, OperationSource source, const RequestId& requestId,
                                               const IFinishedGame& game) const;
    [[nodiscard]] PlayerGameResult GetStoredPlayerGameResult(PlayerState& state, OperationSource source,
                                                             const GameId& id) const;

    // Only these three deliver the notifications that were queued.
    Transaction ExecuteBackgroundTask(PlayerState& state, OperationSource source, const TransactionId& transactionId,
                                      const TaskId& taskId) const;
    /// No trigger runs around a job.
    Transaction ExecuteJobHandler(PlayerState& state, const JobId& jobId, const JobHandlerId& handlerId,
                                  const Option<JobParameter>& parameter) const;
    void SendPushNotification(PlayerState& state, OperationSource source, const PushNotificationDescriptionId& id,
                              const TextMap& payload) const;

    Transaction RegisterPushToken(PlayerState& state, OperationSource source, const TransactionId& transactionId,
                                  const PushTokenId& token) const;
    [[nodiscard]] std::vector<Transaction> FindTransactions(PlayerState& state, OperationSource source,
                                                            PlayerDataVersion from, PlayerDataVersion to) const;
    int TrackMatchedGame(PlayerState& state) const;
    /// Reads the player without changing it.
    [[nodiscard]] MatchmakingInfo GetMatchmakingInfo(PlayerState& state) const;

    // For the administration panel.
    [[nodiscard]] GetPlayerResult GetPlayerWithTriggersAvoiding(PlayerState& state, OperationSource source) const;
    void ProtectPersonalData(PlayerState& state) const;
    /// The player keeps the stored name, and counts as registered now.
    void ReplacePlayer(PlayerState& state, PlayerSnapshot replacement) const;

private:
    using PlayerStep = FunctionRef<void(const PlayerData&)>;

    [[nodiscard]] const Handlers& Registry() const { return _core.Configuration.Handlers; }
    /// Changes the player and saves, unless the transaction is stored already.
    Transaction Transact(IUnitOfWork& unit, const TransactionId& id, PlayerStep change) const;
    /// A transaction with all the triggers around its handler.
    Transaction HandleInternal(IUnitOfWork& unit, const TransactionId& id, PlayerStep handle) const;
    void InitPlayer(IUnitOfWork& unit, const PlayerData& player, const ReadonlyBundle& parameters) const;
    void ProcessPushNotifications(IUnitOfWork& unit) const;
    [[nodiscard]] GetPlayerResultExtensions CollectExtensions(IUnitOfWork& unit, const PlayerSnapshot& player) const;

    EngineCore _core;
    FinishedGameHandler _finishedGameHandler{_core};
};

}  // namespace Korvath::Backend
