#pragma once

#include <variant>

#include "backend/engine/handlers/handler.h"
#include "backend/engine/persistence/finished_game.h"
#include "backend/model/records/purchase.h"

// One contract for each kind of operation. A handler class implements one of them and declares its `TypeName`.
namespace Korvath::Backend {

class AnyCommandHandler : public virtual IHandler {
public:
    virtual void Dispatch(ICommandContext& context, const ICommand& command) = 0;
};

template <std::derived_from<ICommand> TCommand>
class ICommandHandler : public AnyCommandHandler {
public:
    using CommandType = TCommand;

    virtual void Handle(ICommandContext& context, const TCommand& command) = 0;

private:
    void Dispatch(ICommandContext& context, const ICommand& command) final {
        Handle(context, dynamic_cast<const TCommand&>(command));
    }
};

/// A command handler that has no use for the context.
template <typename T>
class CommandHandler : public HandlerBase, public ICommandHandler<T> {
public:
    void Handle(ICommandContext&, const T& command) final { Execute(command); }

protected:
    virtual void Execute(const T& command) = 0;
};

class AnyFinishedGameHandler : public virtual IHandler {
public:
    virtual Option<PlayerGameResultScoreline> Dispatch(ICommandContext& context, const IFinishedGame& game) = 0;
};

/// Works out one player's outcome of a game.
template <std::derived_from<IGameStatistics> T>
class IFinishedGameHandler : public AnyFinishedGameHandler {
public:
    using GameStatisticsType = T;

    virtual Option<PlayerGameResultScoreline> Handle(ICommandContext& context, const FinishedGame<T>& game) = 0;

private:
    Option<PlayerGameResultScoreline> Dispatch(ICommandContext& context, const IFinishedGame& game) final {
        return Handle(context, {game.Id, game.Participants, dynamic_cast<const T&>(*game.Statistics)});
    }
};

/// Sets a new player up.
class ICreationHandler : public virtual IHandler {
public:
    virtual void Handle(ICreationContext& context, const ReadonlyBundle& parameters) = 0;
};

class IPurchaseHandler : public virtual IHandler {
public:
    virtual void Handle(IPurchaseContext& context, const IPurchase& purchase) = 0;
};

// A task, job or migration handler names what it serves:
//
//     static constexpr MigrationAttribute Attribute{3};

struct TaskHandlerAttribute {
    std::string_view Id;
};

class ITaskHandler : public virtual IHandler {
public:
    virtual void Handle(ITaskContext& context, const ReadonlyBundle& parameters) = 0;
};

struct MigrationAttribute {
    /// From 1 on.
    int Version;
};

class IMigrationHandler : public virtual IHandler {
public:
    virtual void Handle(IMigrationContext& context) = 0;
};

struct JobHandlerAttribute {
    std::string_view HandlerId;
};

/// Keeps its case.
class JobHandlerId : public StringId<JobHandlerId> {
public:
    explicit JobHandlerId(std::string_view id) : StringId(id, LetterCase::Keep) {}
};

/// One run of a job. Keeps its case.
class JobId : public StringId<JobId> {
public:
    explicit JobId(std::string_view id) : StringId(id, LetterCase::Keep) {}
};

struct BundleJobParameter {
    ReadonlyBundle Value;
};

struct PushNotificationJobParameter {
    PushNotificationDescription Value;
};

using JobParameter = std::variant<BundleJobParameter, PushNotificationJobParameter>;

class IJobHandler : public virtual IHandler {
public:
    virtual void Handle(IJobContext& context, const Option<JobParameter>& parameter) = 0;
};

// Hooks run around and inside handlers, and are initialised like them.

class IBeforeCommandExecuteHook : public virtual IHandler {
public:
    virtual void Execute() = 0;
};

class IAfterCommandExecuteHook : public virtual IHandler {
public:
    virtual void Execute() = 0;
};

// What these two return goes back to the granting code, together with all that hooks of their kind have returned
// earlier during the same handler.

class IAfterItemAddedToInventoryHook : public virtual IHandler {
public:
    virtual Things Execute(const ItemPtr& item) = 0;
};

class ICustomThingAddsToInventoryHook : public virtual IHandler {
public:
    virtual Things Execute(const std::string& name, int quantity) = 0;
};

class IMatchmakingInfoProvider {
public:
    virtual ~IMatchmakingInfoProvider() = default;
    [[nodiscard]] virtual ReadonlyBundle GetMatchmakingInfo(ICommandContext& context, const ICatalog& catalog,
                                                            const PlayerSnapshot& player) = 0;
};

}  // namespace Korvath::Backend
