/*
 * Defines one operation on one player as an object that serves both as the command context of
 * handlers and as the operation context of entities. A factory makes it from a set of parameters,
 * and an implementation supplies the player state, lifecycle, analytics, notifications and data.
 * The session, player id and push notification access are derived from those here. The lifecycle
 * is told of each step and turns them into text for the log.
 */
#pragma once

#include "backend/engine/infrastructure/contexts.h"
#include "backend/engine/infrastructure/services.h"
#include "platform/enum_names.h"

namespace Korvath::Backend {

// The recorder prints these names, so renaming a step changes the log text. It notes steps in the
// order they are reported, not in the order of this list.
KORVATH_ENUM(UnitOfWorkStep, Begin, CheckAlreadyProcessedTransaction, AlreadyProcessedTransactionDetected,
             CheckAlreadyProcessedGame, AlreadyProcessedGameDetected, GameDoesNotRegisteredYet, LoadPlayerGameResult,
             TrySavePurchase, GetPurchaseTransaction, LoadPlayerData, ResolveExperiments, ProcessTasks,
             BeforeCommandExecuteHook, AfterCommandExecuteHook, PreInitPlayer, InvokeHandler, UpdateLastUsedCatalog,
             SavePlayerData, OptimisticLockFailed, ProtectPlayerPersonalData, ReplacePlayerData, Finish, SendAnalytics,
             SendPushNotifications, ProcessMigrations, End);

/// Records the steps of one unit of work, for the log.
class IUnitOfWorkLifecycle {
public:
    virtual ~IUnitOfWorkLifecycle() = default;
    // Begin has to be reported first, since the other steps are timed from it.
    virtual void Notify(UnitOfWorkStep step) = 0;
    /// Since `Begin`.
    [[nodiscard]] virtual TimeSpan ElapsedTime() const = 0;
    [[nodiscard]] virtual std::string ToString() const = 0;
};

/// One operation on one player.
class IUnitOfWork : public ICommandContext, public IOperationContext {
public:
    [[nodiscard]] virtual Backend::PlayerState& PlayerState() const = 0;
    [[nodiscard]] virtual IUnitOfWorkLifecycle& Lifecycle() = 0;
    [[nodiscard]] virtual AnalyticsImplementation& Analytics() = 0;
    [[nodiscard]] virtual Backend::PushNotificationImplementation& PushNotificationImplementation() = 0;
    [[nodiscard]] virtual UnitOfWorkData& Data() = 0;
    virtual void SetTransactionId(const Backend::TransactionId& id) = 0;

    [[nodiscard]] const IPlayerSession& Session() const { return PlayerState().Session(); }
    // Final, so that no implementation can report a player other than the one in its player state.
    const Backend::PlayerId& PlayerId() const final { return PlayerState().PlayerId(); }
    IPushNotification& PushNotification() final { return PushNotificationImplementation(); }
    [[nodiscard]] std::unique_ptr<ITaskContext> CreateTaskContext(DateTimeOffset scheduledExecutionTime);
    // Makes no new object: the unit is its own job context, and the reference is good only as long
    // as the unit.
    [[nodiscard]] IJobContext& CreateJobContext() { return *this; }
};

// The player state and the withdraw priority are held by reference and must outlive the unit; a
// temporary priority would dangle. The other fields are values that move into the unit with the
// record.
struct UnitOfWorkParameters {
    Backend::PlayerState& PlayerState;
    bool IsBot;
    Backend::OperationSource OperationSource;
    std::string OperationDescription;
    CatalogPtr Catalog;
    std::vector<TaskId> KnownTaskIds;
    const CurrencySourcePriority& CurrencySourceWithdrawPriority;
};

class IUnitOfWorkFactory {
public:
    virtual ~IUnitOfWorkFactory() = default;
    [[nodiscard]] virtual std::unique_ptr<IUnitOfWork> Create(UnitOfWorkParameters parameters) = 0;
};

/// Makes units of work that keep everything in memory and deliver no notification by themselves: all that most hosts
/// need. Any thread may use it.
class UnitOfWorkFactory final : public IUnitOfWorkFactory {
public:
    // The clock is kept by reference and passed on to each unit, so it must outlive the factory
    // and the units it made.
    explicit UnitOfWorkFactory(const ITimeFactory& clock = SystemTimeFactory::Instance()) : _clock(clock) {}
    std::unique_ptr<IUnitOfWork> Create(UnitOfWorkParameters parameters) override;

private:
    const ITimeFactory& _clock;
};

}  // namespace Korvath::Backend
