#pragma once

#include "gateway/gateway_api.h"
#include "gateway/sandbox/catalog_sources.h"

namespace Korvath::Gateway {

class GatewayApiLink;
class SandboxCatalogStorage;

struct SandboxCommandExecutionResult {
    Backend::Transaction Transaction;
    /// What the command itself did, without the events of hooks, tasks and migrations.
    std::vector<Backend::IEvent> Events;
    Backend::PlayerSnapshotVersioned Player;
};

/// The game's view of the player and the catalog. It never changes the player by itself: it sends a command and
/// replays the server's events on its replica, or reloads the player when the versions show that it missed something.
///
/// Any thread may call it. Failures arrive in the future or the task, and nothing is retried. Operations may outlive
/// the sandbox: they then send nothing more, and draining the shared thread pool waits for what is left of them.
class Sandbox {
public:
    static constexpr std::string_view TypeName = "Orvane.Sandbox.Sandbox";

    /// The API must outlive this. With a downloader, catalog parts come by link when they can.
    explicit Sandbox(IGatewayApi& gatewayApi, std::shared_ptr<ICatalogPartsStorage> catalogPartsStorage = nullptr,
                     std::shared_ptr<IHttpDownloader> downloader = nullptr, const IClock& clock = SystemClock());
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;
    ~Sandbox();

    /// Asks the server once, and from then on advances its answer with the local clock.
    Task<DateTimeOffset> GetCurrentTimeAsync(bool reloadFromServer);
    [[nodiscard]] Backend::Future<DateTimeOffset> GetCurrentTimeF(bool reloadFromServer);

    /// A successful login replaces the replica, even a newer one.
    Task<IAuthResult> AuthAsync(const Factors& factors, const Backend::ReadonlyBundle& parameters);
    [[nodiscard]] Backend::Future<IAuthResult> AuthF(const Factors& factors, const Backend::ReadonlyBundle& parameters);

    /// A call during a load joins that load, whatever its own flag.
    Task<Backend::CatalogPtr> GetCatalogAsync(bool reloadFromServer);

    /// A reload keeps the replica unless the server's player is newer.
    Task<Backend::PlayerSnapshotVersioned> GetPlayerAsync(bool reloadFromServer);
    [[nodiscard]] Backend::Future<Backend::PlayerSnapshotVersioned> GetPlayerF(bool reloadFromServer);

    /// Without a transaction id, a new one is made. Events that cannot be replayed fail the command and leave the
    /// replica as it was.
    Task<Backend::PlayerSnapshotVersioned> ExecuteAsync(std::shared_ptr<const Backend::ICommand> command,
                                                        Backend::Option<Backend::TransactionId> txId = {});
    [[nodiscard]] Backend::Future<SandboxCommandExecutionResult> ExecF(
        std::shared_ptr<const Backend::ICommand> command, Backend::Option<Backend::TransactionId> txId = {});

private:
    class Core;

    std::shared_ptr<GatewayApiLink> _api;
    std::shared_ptr<SandboxCatalogStorage> _catalogStorage;
    std::shared_ptr<Core> _core;
};

}  // namespace Korvath::Gateway
