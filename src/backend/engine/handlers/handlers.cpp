/*
 * Fills, merges and searches the registry of handlers, and throws `OrvaneException` when a key is
 * taken or a required handler is absent. Registration refuses a clash on the spot, so a lookup has
 * one answer for a key. `AddFrom` brings in another registry kind by kind, using the merge helpers
 * where a plain copy of the entries is enough and the registration methods where more has to be
 * kept or checked.
 */
#include "backend/engine/handlers/handlers.h"

#include <fmt/core.h>

namespace Korvath::Backend {

namespace {

// The text is formatted just on refusal, but the caller evaluates the arguments in either case.
// They must therefore be valid to compute even when the condition is false.
template <typename... Args>
void RefuseIf(bool condition, fmt::format_string<Args...> message, Args&&... args) {
    if (condition) {
        throw OrvaneException(fmt::format(message, std::forward<Args>(args)...));
    }
}

// Throws by itself instead of through `RefuseIf`, because `only->HandlerType` may be read only
// once the option is known to be filled.
template <typename Description>
void RegisterOnly(std::string_view kind, Option<Description>& only, Description description) {
    if (only) {
        throw OrvaneException(fmt::format("{} handler with type {} already registered", kind, only->HandlerType));
    }
    only = description;
}

// A clash needs both sides filled. If `other` is empty, the present handler stays; if `only` is
// empty, it takes the other's.
template <typename Description>
void MergeOnly(std::string_view kind, Option<Description>& only, const Option<Description>& other) {
    if (only && other) {
        throw OrvaneException(
            fmt::format("{} handler already registered. Registered handler type is '{}'.", kind, only->HandlerType));
    }
    if (other) {
        only = other;
    }
}

// `subject` is itself a format with one slot for the key. With "Job handler with id '{}'" and a
// key whose text is `daily`, the message begins "Job handler with id 'daily' already registered".
template <typename Map>
void EnsureNoClash(const Map& handlers, const typename Map::value_type& incoming,
                   fmt::format_string<std::string> subject) {
    RefuseIf(handlers.Contains(incoming.first), "{} already registered. Registered handler type is '{}'",
             fmt::format(subject, TextOf(incoming.first)), incoming.second.HandlerType);
}

// Checks and adds entry by entry, so the entries ahead of a clash are already in when it throws.
template <typename Map>
void Merge(Map& handlers, const Map& other, fmt::format_string<std::string> subject) {
    for (const auto& incoming : other) {
        EnsureNoClash(handlers, incoming, subject);
        handlers.Add(incoming.first, incoming.second);
    }
}

}  // namespace

void Handlers::RegisterCreationHandler(CreationHandlerDescription description) {
    RegisterOnly("Creation", _creationHandler, description);
}

void Handlers::RegisterCommandHandler(std::string_view commandType, CommandHandlerDescription description) {
    // `TryAdd` tests and inserts in one step; when the key is taken, the first handler stays.
    RefuseIf(!_commandHandlers.TryAdd(commandType, description),
             "Command handler for command with type {} already registered.", ShortTypeName(commandType));
}

void Handlers::RegisterTaskHandler(const TaskId& id, TaskHandlerDescription description) {
    RefuseIf(!_taskHandlers.TryAdd(id, description), "Task handler for task with id '{}' already registered.",
             id.Value());
}

void Handlers::RegisterJobHandler(const JobHandlerId& id, JobHandlerDescription description) {
    RefuseIf(!_jobHandlers.TryAdd(id, description), "Job handler with id '{}' already registered.", id.Value());
}

void Handlers::RegisterGameStatisticsHandler(std::string_view statisticsType,
                                             FinishedGameHandlerDescription description) {
    // Tested before either map is touched, so a refused type leaves no short name behind.
    RefuseIf(_gameStatisticsHandlers.Contains(statisticsType),
             "Game statistics handler for game with type FinishedGame<{}> already registered.",
             ShortTypeName(statisticsType));
    _gameStatisticsTypes.Add(ShortTypeName(statisticsType), statisticsType);
    _gameStatisticsHandlers.Add(statisticsType, description);
}

void Handlers::RegisterPurchaseHandler(PurchaseHandlerDescription description) {
    RegisterOnly("Purchase", _purchaseHandler, description);
}

void Handlers::RegisterMigrationHandler(MigrationId id, MigrationDescription description) {
    // Version 0 or less is refused before the insertion; 1 is the lowest that passes. `emplace`
    // leaves the map as it was if the version is taken.
    RefuseIf(id.Value() < 1, "Migration version should be greater then zero: {}", description.HandlerType);
    RefuseIf(!_migrationHandlers.emplace(id, description).second,
             "Migration with version {} already registered. Registered migration type is '{}'", id.Value(),
             description.HandlerType);
}

// The order decides what remains after a failure. If a task clashes, the creation and command
// handlers are already merged, while jobs, games, the purchase handler and migrations have not
// been reached.
void Handlers::AddFrom(const Handlers& other) {
    MergeOnly("Creation", _creationHandler, other._creationHandler);
    Merge(_commandHandlers, other._commandHandlers, "Command handler for command with type {}");
    Merge(_taskHandlers, other._taskHandlers, "Task handler for task with id '{}'");
    Merge(_jobHandlers, other._jobHandlers, "Job handler with id '{}'");
    // Goes through the registration method and not `Merge`, since the map of short names must be
    // filled along with the handlers. The check ahead of it gives a clash the wording used for
    // merges.
    for (const auto& incoming : other._gameStatisticsHandlers) {
        EnsureNoClash(_gameStatisticsHandlers, incoming, "Game results handler 'FinishedGame<{}>'");
        RegisterGameStatisticsHandler(incoming.first, incoming.second);
    }
    MergeOnly("Purchase", _purchaseHandler, other._purchaseHandler);
    for (const auto& [id, description] : other._migrationHandlers) {
        RegisterMigrationHandler(id, description);
    }
}

CommandHandlerDescription Handlers::GetCommandHandlerDescription(std::string_view commandType) const {
    // Expects the same full name that was used as the key at registration.
    const auto* description = _commandHandlers.Find(commandType);
    RefuseIf(!description, "Handler for command with type '{}' was not found.", commandType);
    return *description;
}

FinishedGameHandlerDescription Handlers::GetGameStatisticsHandlerDescription(std::string_view statisticsType) const {
    const auto* description = _gameStatisticsHandlers.Find(statisticsType);
    RefuseIf(!description, "Handler for game statistics with type '{}' was not found.", statisticsType);
    return *description;
}

// Hands back an option, so the caller has to deal with an unknown name, unlike the two lookups
// above.
Option<std::string_view> Handlers::FindFinishedGameStatisticsTypeByName(std::string_view name) const {
    return GetOptional(_gameStatisticsTypes, name);
}

std::vector<TaskId> Handlers::KnownTaskIds() const {
    std::vector<TaskId> ids;
    for (const auto& [id, description] : _taskHandlers) {
        ids.push_back(id);
    }
    return ids;
}

// Runs while a handler is being registered, so a model without a binder is reported then and not
// at the handler's first call.
void HandlersConfig::EnsureBound(TypeKey model, std::string_view modelType, std::string_view handlerType) const {
    RefuseIf(!_modelBinders.TryGetBindFunction(model),
             "Unexpected argument type {} in command handler {} constructor. Argument can be IProfile, IWallet, "
             "IInventory, IPushNotification or model binder should be configured.",
             ShortTypeName(modelType), ShortTypeName(handlerType));
}

}  // namespace Korvath::Backend
