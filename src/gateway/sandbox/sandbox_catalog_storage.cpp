/*
 * Merges catalog parts from the device and the server into one catalog and hands it to everyone
 * who asked during the load. The first caller starts the load and later ones only add a promise.
 * The load reads the device storage once, then asks the server if it has not yet answered or a
 * reload is wanted, and saves the merged result. Complete ends the load by emptying the promise
 * list; until then no other load can start, which is why the catalog and its flags need no lock.
 */
#include "gateway/sandbox/sandbox_catalog_storage.h"

#include <fmt/core.h>

namespace Korvath::Gateway {

using namespace Backend;

// A null storage is replaced by one that keeps nothing. A null downloader stays null and selects
// the gateway path.
SandboxCatalogStorage::SandboxCatalogStorage(std::shared_ptr<GatewayApiLink> api,
                                             std::shared_ptr<ICatalogPartsStorage> partsStorage,
                                             std::shared_ptr<IHttpDownloader> http)
    : _api(std::move(api)),
      _catalogPartsStorage(partsStorage ? std::move(partsStorage) : NullCatalogPartsStorage::Instance()),
      _http(std::move(http)) {}

Task<CatalogPtr> SandboxCatalogStorage::Start(bool reloadFromServer) {
    return StartP(reloadFromServer).ToTask(Execute::OnNewThread);
}

Future<CatalogPtr> SandboxCatalogStorage::StartP(bool reloadFromServer) {
    std::unique_lock lock(_inProgressLock);
    // The test and the new promise share one lock, so of several simultaneous callers just one
    // sees an empty list and starts the load.
    const bool isRunning = !_currentPromises.empty();
    const auto result = _currentPromises.emplace_back().Future();
    lock.unlock();

    if (!isRunning) {
        const auto self = shared_from_this();
        const auto context = std::make_shared<SandboxContext>("GetCatalogAsync");
        context->Lifecycle.Begin();
        // Starting from a finished future moves the whole load, with its device read, off the
        // caller's thread.
        Future<Unit>::Success({})
            .MapF(Execute::OnNewThread, [=](Unit) { return self->LoadCatalog(context, reloadFromServer); })
            .OnComplete(Execute::OnLastThread, std::bind_front(&SandboxCatalogStorage::Complete, self));
    }
    return result;
}

Future<CatalogPtr> SandboxCatalogStorage::LoadCatalog(const SandboxContextPtr& context, bool reloadFromServer) {
    LoadCatalogFromDeviceStorage(*context);
    return LoadCatalogFromServer(context, reloadFromServer);
}

void SandboxCatalogStorage::LoadCatalogFromDeviceStorage(SandboxContext& context) {
    context.Lifecycle.LoadCatalogFromStorage();
    if (!_loadedFromStorage) {
        UpdateCatalogWith(_catalogPartsStorage->LoadAll());
        // Set after the merge, so if reading throws, the next load tries the device again.
        _loadedFromStorage = true;
    }
}

Future<CatalogPtr> SandboxCatalogStorage::LoadCatalogFromServer(const SandboxContextPtr& context,
                                                                bool reloadFromServer) {
    // Parts from the device alone are not enough to return here: one load must first have had an
    // answer from the server.
    if (_loadedFromServer && !reloadFromServer) {
        return Future<CatalogPtr>::Success(_catalog);
    }
    context->Lifecycle.LoadCatalogFromServer();
    return (_http ? LoadCatalogPartsViaCdn(context) : LoadCatalogPartsViaGateway(*context))
        .MapR(Execute::OnNewThread, [self = shared_from_this(), context](const CatalogParts& parts) {
            return self->UpdateCatalogWithPartsFromServer(*context, parts);
        });
}

Future<CatalogParts> SandboxCatalogStorage::LoadCatalogPartsViaGateway(SandboxContext& context) {
    std::vector<KnownCatalogPart> known;
    // The reply is merged into these parts, so a held part that it does not mention stays in the
    // catalog.
    for (const auto& part : _catalog->Parts()) {
        known.push_back({part.Id(), part.Version()});
    }
    return _api->Call([&](IGatewayApi& api) { return api.GetCatalogPartsF(known, context.Ids()); });
}

Future<CatalogParts> SandboxCatalogStorage::LoadCatalogPartsViaCdn(const SandboxContextPtr& context) {
    _log->Debug("Try load catalog parts via CDN.");
    _log->Debug(fmt::format("Known catalog version: {}", _catalog->Version().Value()));

    const auto self = shared_from_this();
    // The outcome travels as a value, so a failed attempt still reaches the step below, which can
    // swap it for a gateway request.
    const Promise<Try<CatalogParts>> attempt;
    // A cut link throws right here, without the fallback, but the gateway path would go through
    // the same link.
    _api->Call([&](IGatewayApi& api) { return api.GetCatalogUpdatesF(_catalog->Version(), context->Ids()); })
        .MapF(Execute::OnNewThread,
              [self](const std::vector<CatalogPartExternal>& links) { return self->LoadCatalogPartsFromCdn(links); })
        .OnComplete(Execute::OnLastThread, [attempt](const auto& outcome) { attempt.Success(outcome); });

    return attempt.Future().MapF(Execute::OnLastThread, [self, context](const Try<CatalogParts>& outcome) {
        if (outcome.IsSuccess()) {
            return Future<CatalogParts>::Success(outcome.Value());
        }
        // Nothing from the failed attempt has been merged, so the gateway request still describes
        // the catalog as it was.
        self->_log->Error("Error on get list of CDN parts. Fallback to gateway method.", outcome.Error());
        return self->LoadCatalogPartsViaGateway(*context);
    });
}

Future<CatalogParts> SandboxCatalogStorage::LoadCatalogPartsFromCdn(const std::vector<CatalogPartExternal>& links) {
    _log->Debug(fmt::format("{} new CDN catalog parts loaded.", links.size()));
    return CdnCatalogDownloader::DownloadParts(_http, links);
}

CatalogPtr SandboxCatalogStorage::UpdateCatalogWithPartsFromServer(SandboxContext& context, const CatalogParts& parts) {
    _log->Debug(fmt::format("{} new catalog parts loaded.", parts.size()));
    if (!parts.empty()) {
        UpdateCatalogWith(parts);
        context.Lifecycle.SaveCatalogToStorage();
        // Stores the whole merged catalog, because StoreAll replaces what was there. If it throws,
        // _loadedFromServer is not set by this load.
        _catalogPartsStorage->StoreAll(_catalog->Parts());
    }
    _loadedFromServer = true;
    return _catalog;
}

void SandboxCatalogStorage::UpdateCatalogWith(const CatalogParts& parts) {
    auto merged = _catalog->Parts();
    for (const auto& part : parts) {
        // Held parts A1 and B1 with incoming B2 and C1 give A1, B2, C1. The search covers parts
        // just added, so the last of several incoming parts with one id wins.
        if (const auto held = std::ranges::find(merged, part.Id(), &CatalogPart::Id); held != merged.end()) {
            *held = part;
        } else {
            merged.push_back(part);
        }
    }
    // Builds a new catalog, since callers of earlier loads may still hold the previous one.
    _catalog = Catalog::FromParts(std::move(merged));
}

void SandboxCatalogStorage::Complete(const Try<CatalogPtr>& outcome) {
    std::unique_lock lock(_inProgressLock);
    const auto promises = std::exchange(_currentPromises, {});
    // Unlocked before the promises complete, so a continuation that asks for the catalog again can
    // take the lock and start a new load.
    lock.unlock();
    for (const auto& promise : promises) {
        promise.Complete(outcome);
    }
}

}  // namespace Korvath::Gateway
