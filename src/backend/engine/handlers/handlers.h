/*
 * Turns handler classes into descriptions that can be stored, and keeps those by what they serve.
 * `HandlersConfig` takes the class as a template argument, checks that its models have binders,
 * and passes `Handlers` a name with a factory function. The concrete class is known only inside
 * that factory; from there on the engine sees just the contract. For a call, the engine looks a
 * description up, makes the handler from the current environment and initialises it before use.
 * Binders must be registered ahead of the handlers that ask for them.
 */
#pragma once

#include <map>

#include "backend/engine/handlers/contracts.h"
#include "backend/engine/handlers/model_binders.h"

namespace Korvath::Backend {

/// Names the parameters of a handler's constructor, in order:
///
///     using Requirements = HandlerRequirements<IWallet, IProfile>;
///
/// `IProfile`, `IWallet`, `IInventory`, `IExperiments`, `ISchedule`, `IAnalytics` and `IPushNotification` come by
/// reference. Any other type is a model whose binder is already registered; it comes by value, bound anew.
template <typename... Parameters>
struct HandlerRequirements {};

/// A registered handler class.
template <typename Contract>
struct HandlerDescription {
    // A view, so the text must outlive the description. `HandlersConfig` passes the class's own
    // `TypeName`.
    std::string_view HandlerType;
    // A plain function pointer, which can hold no state: what the constructor needs has to come
    // through the environment. The caller owns the new handler.
    std::unique_ptr<Contract> (*Factory)(const HandlerEnvironment&);
};

using CommandHandlerDescription = HandlerDescription<AnyCommandHandler>;
using CreationHandlerDescription = HandlerDescription<ICreationHandler>;
using TaskHandlerDescription = HandlerDescription<ITaskHandler>;
using JobHandlerDescription = HandlerDescription<IJobHandler>;
using PurchaseHandlerDescription = HandlerDescription<IPurchaseHandler>;
using FinishedGameHandlerDescription = HandlerDescription<AnyFinishedGameHandler>;
using MigrationDescription = HandlerDescription<IMigrationHandler>;

/// The handlers by what they serve. Types are named by their declared full names. A second handler for one key throws
/// `OrvaneException`.
class Handlers {
public:
    // There is a single slot, so a second creation handler is refused whatever its class. The same
    // goes for purchases.
    void RegisterCreationHandler(CreationHandlerDescription description);
    // The name is kept as a view and serves as the key, so its text must live as long as the
    // registry.
    void RegisterCommandHandler(std::string_view commandType, CommandHandlerDescription description);
    void RegisterTaskHandler(const TaskId& id, TaskHandlerDescription description);
    void RegisterJobHandler(const JobHandlerId& id, JobHandlerDescription description);
    // Also records the short name, so that `FindFinishedGameStatisticsTypeByName` can lead back to
    // the full one.
    void RegisterGameStatisticsHandler(std::string_view statisticsType, FinishedGameHandlerDescription description);
    void RegisterPurchaseHandler(PurchaseHandlerDescription description);
    void RegisterMigrationHandler(MigrationId id, MigrationDescription description);
    /// What was merged before a clash stays.
    void AddFrom(const Handlers& other);

    // These two throw `OrvaneException` when there is none.
    [[nodiscard]] CommandHandlerDescription GetCommandHandlerDescription(std::string_view commandType) const;
    [[nodiscard]] FinishedGameHandlerDescription GetGameStatisticsHandlerDescription(
        std::string_view statisticsType) const;
    /// The full name for a short one.
    [[nodiscard]] Option<std::string_view> FindFinishedGameStatisticsTypeByName(std::string_view name) const;
    [[nodiscard]] std::vector<TaskId> KnownTaskIds() const;

    // These accessors give references into the registry, not copies. The two single handlers come
    // as options that are empty until one is registered.
    [[nodiscard]] const auto& CreationHandler() const { return _creationHandler; }
    [[nodiscard]] const auto& CommandHandlers() const { return _commandHandlers; }
    [[nodiscard]] const auto& TaskHandlers() const { return _taskHandlers; }
    [[nodiscard]] const auto& JobHandlers() const { return _jobHandlers; }
    [[nodiscard]] const auto& GameStatisticsHandlers() const { return _gameStatisticsHandlers; }
    [[nodiscard]] const auto& GameStatisticsTypes() const { return _gameStatisticsTypes; }
    [[nodiscard]] const auto& PurchaseHandler() const { return _purchaseHandler; }
    [[nodiscard]] const auto& MigrationHandlers() const { return _migrationHandlers; }

private:
    Option<CreationHandlerDescription> _creationHandler;
    OrderedMap<std::string_view, CommandHandlerDescription> _commandHandlers;
    OrderedMap<TaskId, TaskHandlerDescription> _taskHandlers;
    OrderedMap<JobHandlerId, JobHandlerDescription> _jobHandlers;
    // Filled together with the map below. A short name leads there to the full name, and the full
    // name leads here to the handler.
    OrderedMap<std::string_view, FinishedGameHandlerDescription> _gameStatisticsHandlers;
    OrderedMap<std::string_view, std::string_view> _gameStatisticsTypes;
    Option<PurchaseHandlerDescription> _purchaseHandler;
    // Sorted by id whatever the order of registration: after adding 3 and then 1, iteration gives
    // 1 and then 3.
    std::map<MigrationId, MigrationDescription> _migrationHandlers;
};

/// Registers handler classes. One of the wrong shape does not compile.
class HandlersConfig {
public:
    // Keeps references to both, so they must outlive this object.
    HandlersConfig(const ModelBindersCollection& modelBinders, Handlers& handlers)
        : _modelBinders(modelBinders), _handlers(handlers) {}

    // Returns the object itself, as the other registrations do, so that calls can be chained.
    template <std::derived_from<ICreationHandler> THandler>
    HandlersConfig& RegisterCreationHandler() {
        _handlers.RegisterCreationHandler(Describe<ICreationHandler, THandler>());
        return *this;
    }

    template <std::derived_from<AnyCommandHandler> THandler>
    HandlersConfig& RegisterCommandHandler() {
        // `CommandType` comes from `ICommandHandler`. A class derived straight from
        // `AnyCommandHandler` has to declare it or it does not compile.
        _handlers.RegisterCommandHandler(THandler::CommandType::TypeName, Describe<AnyCommandHandler, THandler>());
        return *this;
    }

    template <std::derived_from<ITaskHandler> THandler>
    HandlersConfig& RegisterTaskHandler() {
        _handlers.RegisterTaskHandler(TaskId(THandler::Attribute.Id), Describe<ITaskHandler, THandler>());
        return *this;
    }

    template <std::derived_from<IJobHandler> THandler>
    HandlersConfig& RegisterJobHandler() {
        // The id keeps its case, so two ids that differ only in case are two handlers.
        _handlers.RegisterJobHandler(JobHandlerId(THandler::Attribute.HandlerId), Describe<IJobHandler, THandler>());
        return *this;
    }

    template <std::derived_from<AnyFinishedGameHandler> THandler>
    HandlersConfig& RegisterGameStatisticsHandler() {
        _handlers.RegisterGameStatisticsHandler(THandler::GameStatisticsType::TypeName,
                                                Describe<AnyFinishedGameHandler, THandler>());
        return *this;
    }

    template <std::derived_from<IPurchaseHandler> THandler>
    HandlersConfig& RegisterPurchaseHandler() {
        _handlers.RegisterPurchaseHandler(Describe<IPurchaseHandler, THandler>());
        return *this;
    }

    template <std::derived_from<IMigrationHandler> THandler>
    HandlersConfig& RegisterMigrationHandler() {
        // The compiler checks the contract, but the version's range is checked when `Handlers`
        // receives it.
        _handlers.RegisterMigrationHandler(THandler::Attribute.Version, Describe<IMigrationHandler, THandler>());
        return *this;
    }

private:
    // Without a `Requirements` alias, the handler is made with no constructor arguments.
    template <typename Contract, NamedType THandler>
    [[nodiscard]] HandlerDescription<Contract> Describe() const {
        if constexpr (requires { typename THandler::Requirements; }) {
            return Describe<Contract, THandler>(typename THandler::Requirements());
        } else {
            return Describe<Contract, THandler>(HandlerRequirements<>());
        }
    }

    // The unnamed argument is an empty tag; it is there to let the compiler deduce the parameter
    // types. The checks run now, at registration, while the resolving waits for the factory's
    // call.
    template <typename Contract, typename THandler, typename... Parameters>
    [[nodiscard]] HandlerDescription<Contract> Describe(HandlerRequirements<Parameters...>) const {
        (CheckParameter<Parameters>(THandler::TypeName), ...);
        // The lambda captures nothing, which lets it convert to the function pointer. For
        // `HandlerRequirements<IWallet, IProfile>` it resolves the wallet, then the profile, and
        // passes them in that order. With no parameters the environment goes unused, hence the
        // attribute.
        return {THandler::TypeName, []([[maybe_unused]] const HandlerEnvironment& environment) {
                    // Braces, so that the arguments are made in order.
                    return std::unique_ptr<Contract>(new THandler{environment.Resolve<Parameters>()...});
                }};
    }

    // A type that is not a `NamedType` is passed over here, so no binder is demanded for it.
    template <typename T>
    void CheckParameter(std::string_view handlerType) const {
        if constexpr (NamedType<T>) {
            EnsureBound(KeyOf<T>(), T::TypeName, handlerType);
        }
    }

    void EnsureBound(TypeKey model, std::string_view modelType, std::string_view handlerType) const;

    // Consulted at the moment of each registration, so a binder added afterwards does not help a
    // handler that was already refused.
    const ModelBindersCollection& _modelBinders;
    Handlers& _handlers;
};

}  // namespace Korvath::Backend
