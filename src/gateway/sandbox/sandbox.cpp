/*
 * Carries each time, login, player or command call through a chain of futures, and keeps a replica
 * of the player in step with the server by comparing versions. Operation gives the call its own
 * context; Core then answers from what it holds, or sends a request through the API link and
 * handles the reply in later steps. A command first makes sure of a replica, runs on the server,
 * replays the returned events and reloads the player if the versions show a gap. Catalog calls
 * bypass Core and go to the catalog storage.
 */
#include "gateway/sandbox/sandbox.h"

#include <fmt/core.h>

#include "gateway/sandbox/player_data.h"
#include "gateway/sandbox/sandbox_catalog_storage.h"

namespace Korvath::Gateway {

using namespace Backend;
using CommandPtr = std::shared_ptr<const ICommand>;

namespace {

/// The server's clock, from one reading and the local time since.
class ServerTimeFactory {
public:
    ServerTimeFactory(DateTime createdAt, const IClock& clock)
        : _createdAt(createdAt), _clock(clock), _startedAt(clock.Monotonic()) {}

    // A server reading of 12:00:00 taken when the monotonic clock stood at 40 s gives 12:00:15
    // once that clock stands at 55 s.
    [[nodiscard]] DateTime UtcNow() const { return _createdAt + (_clock.Monotonic() - _startedAt); }

private:
    DateTime _createdAt;
    const IClock& _clock;
    TimeSpan _startedAt;
};

/// Runs the body in a new context. What it throws while it starts becomes the future's failure.
template <typename Body>
auto Operation(std::string_view name, Body body) -> std::invoke_result_t<Body, SandboxContextPtr> {
    const auto context = std::make_shared<SandboxContext>(std::string(name));
    context->Lifecycle.Begin();
    try {
        return body(context);
    } catch (...) {
        // Reached only by what the body throws before it returns its future. Callers of the F
        // methods thus get a failed future here too, and need no second path for exceptions.
        context->Lifecycle.Error(std::current_exception());
        context->Lifecycle.End();
        return decltype(body(context))::Fail(std::current_exception());
    }
}

// Keeps the order of the transaction. The result is empty when no event has the HandleCommand
// stage.
std::vector<IEvent> CommandEvents(const Transaction& transaction) {
    std::vector<IEvent> events;
    for (const auto& envelope : transaction.Events) {
        if (envelope.Stage == OperationStage::HandleCommand) {
            events.push_back(envelope.Event);
        }
    }
    return events;
}

}  // namespace

/// The replica and the server's time. Operations in flight share it. No lock is held while a request is on the wire.
class Sandbox::Core : public std::enable_shared_from_this<Core> {
public:
    Core(std::shared_ptr<GatewayApiLink> api, const IClock& clock) : _api(std::move(api)), _clock(clock) {}

    Future<DateTimeOffset> GetCurrentTime(const SandboxContextPtr& context, bool reloadFromServer) {
        // The lock lives as long as this if statement, so it covers both the test and the reading,
        // and is released before the request below starts.
        if (const std::scoped_lock lock(_currentTimeSyncRoot); _serverTimeFactory && !reloadFromServer) {
            return Future<DateTimeOffset>::Success({_serverTimeFactory->UtcNow()});
        }
        try {
            context->Lifecycle.GetCurrentTime();
            // Capturing by reference is fine because Call runs the lambda before it returns. The
            // next step holds its own pointer to the context.
            return _api->Call([&](IGatewayApi& api) { return api.GetCurrentTimeF(context->Ids()); })
                .MapR(Execute::OnLastThread, Then(&Core::CreateServerTimeFactory, context));
        } catch (...) {
            _log->Error(fmt::format("Error in GetCurrentTime (request_id={})\n{}", context->RequestId.Value(),
                                    Describe(std::current_exception())));
            return Future<DateTimeOffset>::Fail(std::current_exception());
        }
    }

    Future<IAuthResult> Auth(const SandboxContextPtr& context, const Factors& factors,
                             const ReadonlyBundle& parameters) {
        context->Lifecycle.Auth();
        return _api->Call([&](IGatewayApi& api) { return api.AuthF(factors, parameters, None, false, context->Ids()); })
            .MapR(Execute::OnLastThread, Then(&Core::CreatePlayerDataIfAuthenticated, context));
    }

    Future<PlayerSnapshotVersioned> GetPlayer(const SandboxContextPtr& context, bool reloadFromServer) {
        // The snapshot is taken from the replica and not from the reply, so it may be newer than
        // the player this request brought.
        return LoadPlayerData(context, reloadFromServer).MapR(Execute::OnLastThread, [self = shared_from_this()](Unit) {
            return self->GetPlayerSnapshot();
        });
    }

    Future<SandboxCommandExecutionResult> Exec(const SandboxContextPtr& context, const CommandPtr& command,
                                               const TransactionId& txId) {
        // The replica has to exist before the command's reply is handled, since FinishCommand
        // compares versions with it and replays events on it.
        return LoadPlayerData(context, false)
            .MapF(Execute::OnSystemThreadPool, [self = shared_from_this(), context, command,
                                                txId](Unit) { return self->ExecuteInternal(context, command, txId); })
            .MapF(Execute::OnSystemThreadPool, Then(&Core::FinishCommand, context));
    }

private:
    Future<Transaction> ExecuteInternal(const SandboxContextPtr& context, const CommandPtr& command,
                                        const TransactionId& txId) {
        context->Lifecycle.ExecuteCommandOnServer();
        return _api->Call([&](IGatewayApi& api) { return api.ExecuteF(*command, txId, context->Ids()); });
    }

    /// The next step of an operation, as a callback that keeps this and the context alive.
    template <typename Result, typename Input>
    std::function<Result(const Input&)> Then(Result (Core::*step)(const SandboxContextPtr&, const Input&),
                                             const SandboxContextPtr& context) {
        // The bound context matters beyond logging: the id source that Ids() returns holds a bare
        // pointer to it. The call to shared_from_this needs Core to be owned by a shared_ptr, as
        // the Sandbox constructor arranges.
        return std::bind_front(step, shared_from_this(), context);
    }

    DateTimeOffset CreateServerTimeFactory(const SandboxContextPtr& context, const DateTimeOffset& serverTime) {
        _log->Message(LogLevel::Debug,
                      fmt::format("CreateServerTimeFactory (request_id={})", context->RequestId.Value()));
        const std::scoped_lock lock(_currentTimeSyncRoot);
        // Replaces an earlier reading, so a reload restarts the count from the new server time.
        return {_serverTimeFactory.emplace(serverTime.Utc(), _clock).UtcNow()};
    }

    IAuthResult CreatePlayerDataIfAuthenticated(const SandboxContextPtr& context, const IAuthResult& result) {
        const std::scoped_lock lock(_playerDataLock);
        context->Lifecycle.CreatePlayerDataFromSnapshot();
        // Any other result passes through to the caller and leaves the replica as it is.
        if (const auto* login = std::get_if<AuthResult::Authenticated>(&result)) {
            _playerData = std::make_unique<PlayerData>(login->PlayerVersion, login->PlayerSnapshot);
        }
        return result;
    }

    Future<Unit> LoadPlayerData(const SandboxContextPtr& context, bool invalidateCache) {
        // Calls that arrive while there is no replica yet each send their own request.
        // CreatePlayerData sorts out their replies by version.
        if (const std::scoped_lock lock(_playerDataLock); _playerData && !invalidateCache) {
            return Future<Unit>::Success({});
        }
        context->Lifecycle.LoadPlayerDataFromServer();
        return _api->Call([&](IGatewayApi& api) { return api.GetPlayerF(context->Ids()); })
            .MapR(Execute::OnLastThread, Then(&Core::CreatePlayerData, context));
    }

    Unit CreatePlayerData(const SandboxContextPtr& context, const PlayerSnapshotVersioned& player) {
        const std::scoped_lock lock(_playerDataLock);
        // Replies can arrive late. If commands have moved the replica to version 7, a reply with
        // version 6 must not take it back. An equal version brings nothing new and is dropped too.
        if (_playerData && _playerData->Version() >= player.Version) {
            context->Lifecycle.LocalPlayerDataYoungerThanInResponse();
        } else {
            context->Lifecycle.CreatePlayerDataFromSnapshot();
            _playerData = std::make_unique<PlayerData>(player.Version, *player.Snapshot);
        }
        return {};
    }

    PlayerSnapshotVersioned GetPlayerSnapshot() {
        const std::scoped_lock lock(_playerDataLock);
        // Callers come here after LoadPlayerData, and once set the replica is only ever replaced,
        // so the pointer is not null.
        return _playerData->CreateVersionedSnapshot();
    }

    Future<SandboxCommandExecutionResult> FinishCommand(const SandboxContextPtr& context,
                                                        const Transaction& transaction) {
        const bool isInStep = ApplyTransactionEvents(context->Lifecycle, transaction);
        // In step, this finds the replica present and just takes a snapshot. Out of step, it asks
        // the server for the player. The lock was released inside ApplyTransactionEvents; it is
        // not recursive, and GetPlayer takes it again.
        return GetPlayer(context, !isInStep)
            .MapR(Execute::OnLastThread, [transaction](const PlayerSnapshotVersioned& player) {
                return SandboxCommandExecutionResult{transaction, CommandEvents(transaction), player};
            });
    }

    /// False when the replica has missed an earlier transaction and must be reloaded.
    bool ApplyTransactionEvents(SandboxLifecycle& lifecycle, const Transaction& transaction) {
        // With nothing to replay, the versions are not compared and the replica keeps its version.
        if (transaction.Events.empty()) {
            lifecycle.TransactionWithoutAnyEventInResponseDetected();
            return true;
        }
        const std::scoped_lock lock(_playerDataLock);
        // Say the replica is at 5 and two commands give transactions 5 to 6 and 6 to 7. If the
        // second reply comes first, 5 is less than 6, so nothing is replayed and false leads to a
        // reload, perhaps at 7. The first reply then finds 7 above 5: its events are already in
        // the replica, and replaying them would apply them twice.
        const std::int64_t local = _playerData->Version().Value();
        const std::int64_t before = transaction.VersionBeforeExecution.Value();
        if (local > before) {
            lifecycle.TransactionWithObsoleteEventsInResponseDetected();
        } else if (local == before) {
            ApplyTransactionResultToDataOnClient(lifecycle, transaction);
        } else {
            lifecycle.PlayerDataInconsistencyDetected(before - local + 1);
        }
        return local >= before;
    }

    // Called with _playerDataLock held, as is ApplyEvents.
    void ApplyTransactionResultToDataOnClient(SandboxLifecycle& lifecycle, const Transaction& transaction) {
        lifecycle.ApplyTransactionToPlayerData("CommandResult", transaction.Events.size());
        ApplyEvents(transaction);
    }

    /// Replays on a copy, so that an event that is refused leaves no half-changed player.
    void ApplyEvents(const Transaction& transaction) {
        auto next = std::make_unique<PlayerData>(_playerData->Version(), _playerData->CreateSnapshot());
        for (const auto& envelope : transaction.Events) {
            next->Apply(envelope);
        }
        // Replaying does not move the version. If it stayed at 5 after a transaction from 5 to 6,
        // the next one, starting at 6, would look like a gap and force a reload. The swap comes
        // last, after every step that may throw.
        next->UpdateVersionTo(transaction.VersionAfterExecution);
        _playerData = std::move(next);
    }

    const std::shared_ptr<ILog> _log = LogManager::Create<Sandbox>();
    const std::shared_ptr<GatewayApiLink> _api;
    const IClock& _clock;
    std::mutex _currentTimeSyncRoot;
    std::optional<ServerTimeFactory> _serverTimeFactory;
    std::mutex _playerDataLock;
    std::unique_ptr<PlayerData> _playerData;
};

// The link is built first because the catalog storage and Core both take a copy of it. Cutting
// that one link therefore stops requests from both.
Sandbox::Sandbox(IGatewayApi& gatewayApi, std::shared_ptr<ICatalogPartsStorage> catalogPartsStorage,
                 std::shared_ptr<IHttpDownloader> downloader, const IClock& clock)
    : _api(std::make_shared<GatewayApiLink>(gatewayApi)),
      _catalogStorage(
          std::make_shared<SandboxCatalogStorage>(_api, std::move(catalogPartsStorage), std::move(downloader))),
      _core(std::make_shared<Core>(_api, clock)) {}

Sandbox::~Sandbox() {
    // Once this returns, the sandbox no longer uses the API, so the owner may destroy it.
    // Operations still running keep Core and the link alive through shared pointers, and throw if
    // they try to start another request.
    _api->Cut();
}

Task<DateTimeOffset> Sandbox::GetCurrentTimeAsync(bool reloadFromServer) {
    return GetCurrentTimeF(reloadFromServer).ToTask(Execute::OnSystemThreadPool);
}

Future<DateTimeOffset> Sandbox::GetCurrentTimeF(bool reloadFromServer) {
    return Operation("GetCurrentTimeAsync",
                     [&](const auto& context) { return _core->GetCurrentTime(context, reloadFromServer); });
}

Task<IAuthResult> Sandbox::AuthAsync(const Factors& factors, const ReadonlyBundle& parameters) {
    return AuthF(factors, parameters).ToTask(Execute::OnSystemThreadPool);
}

Future<IAuthResult> Sandbox::AuthF(const Factors& factors, const ReadonlyBundle& parameters) {
    return Operation("AuthAsync", [&](const auto& context) { return _core->Auth(context, factors, parameters); });
}

Task<CatalogPtr> Sandbox::GetCatalogAsync(bool reloadFromServer) {
    return _catalogStorage->Start(reloadFromServer);
}

Task<PlayerSnapshotVersioned> Sandbox::GetPlayerAsync(bool reloadFromServer) {
    return GetPlayerF(reloadFromServer).ToTask(Execute::OnSystemThreadPool);
}

Future<PlayerSnapshotVersioned> Sandbox::GetPlayerF(bool reloadFromServer) {
    return Operation("GetPlayerAsync",
                     [&](const auto& context) { return _core->GetPlayer(context, reloadFromServer); });
}

Task<PlayerSnapshotVersioned> Sandbox::ExecuteAsync(CommandPtr command, Option<TransactionId> txId) {
    return ExecF(std::move(command), std::move(txId))
        .MapR(Execute::OnLastThread, &SandboxCommandExecutionResult::Player)
        .ToTask(Execute::OnSystemThreadPool);
}

Future<SandboxCommandExecutionResult> Sandbox::ExecF(CommandPtr command, Option<TransactionId> txId) {
    return Operation(command ? ShortTypeName(command->TypeFullName()) : "null", [&](const auto& context) {
        // The check runs inside the body, so what it throws for a null command becomes a failed
        // future. That is also why the name above has to cope with null.
        return _core->Exec(context, Ensure::NotNull(command, "command"), txId.GetOr(TransactionId::Generate));
    });
}

}  // namespace Korvath::Gateway
