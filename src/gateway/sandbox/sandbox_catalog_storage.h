#pragma once

#include "gateway/sandbox/catalog_sources.h"
#include "gateway/sandbox/sandbox_context.h"

namespace Korvath::Gateway {

/// Holds the catalog and refreshes it, one load at a time and in the background. A running load keeps it alive.
class SandboxCatalogStorage : public std::enable_shared_from_this<SandboxCatalogStorage> {
public:
    static constexpr std::string_view TypeName = "Orvane.Sandbox.SandboxCatalogStorage";

    SandboxCatalogStorage(std::shared_ptr<GatewayApiLink> api, std::shared_ptr<ICatalogPartsStorage> partsStorage,
                          std::shared_ptr<IHttpDownloader> http);

    /// Starts a load, or joins the one that is running.
    Task<Backend::CatalogPtr> Start(bool reloadFromServer);

private:
    /// A promise of the running load, which this call starts when none runs.
    [[nodiscard]] Backend::Future<Backend::CatalogPtr> StartP(bool reloadFromServer);
    [[nodiscard]] Backend::Future<Backend::CatalogPtr> LoadCatalog(const SandboxContextPtr& context,
                                                                   bool reloadFromServer);
    void LoadCatalogFromDeviceStorage(SandboxContext& context);
    [[nodiscard]] Backend::Future<Backend::CatalogPtr> LoadCatalogFromServer(const SandboxContextPtr& context,
                                                                             bool reloadFromServer);
    [[nodiscard]] Backend::Future<CatalogParts> LoadCatalogPartsViaGateway(SandboxContext& context);
    /// Falls back to the gateway when the list or any of its links fails.
    [[nodiscard]] Backend::Future<CatalogParts> LoadCatalogPartsViaCdn(const SandboxContextPtr& context);
    [[nodiscard]] Backend::Future<CatalogParts> LoadCatalogPartsFromCdn(const std::vector<CatalogPartExternal>& links);
    Backend::CatalogPtr UpdateCatalogWithPartsFromServer(SandboxContext& context, const CatalogParts& parts);
    /// A part replaces the one with its id, in that one's place.
    void UpdateCatalogWith(const CatalogParts& parts);
    void Complete(const Backend::Try<Backend::CatalogPtr>& outcome);

    const std::shared_ptr<Backend::ILog> _log = Backend::LogManager::Create(TypeName);
    const std::shared_ptr<GatewayApiLink> _api;
    const std::shared_ptr<ICatalogPartsStorage> _catalogPartsStorage;
    const std::shared_ptr<IHttpDownloader> _http;

    std::mutex _inProgressLock;
    /// Empty while no load runs.
    std::vector<Backend::Promise<Backend::CatalogPtr>> _currentPromises;

    // Only the running load touches these.
    Backend::CatalogPtr _catalog = Backend::Catalog::Empty();
    bool _loadedFromStorage = false;
    bool _loadedFromServer = false;
};

}  // namespace Korvath::Gateway
