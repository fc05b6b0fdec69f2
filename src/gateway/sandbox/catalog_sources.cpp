#include "gateway/sandbox/catalog_sources.h"

#include <fmt/core.h>

#include "backend/serialization/serializer.h"
#include "gateway/protocol/envelopes.h"
#include "platform/immortal.h"

namespace Korvath::Gateway {

using namespace Backend;

namespace {

/// A little-endian uncompressed size of four bytes, then one LZ4 block.
CatalogData ReadPartFile(ByteView body) {
    if (body.size() < sizeof(std::int32_t)) {
        throw FormatException(fmt::format("{} bytes are too few for a catalog part.", body.size()));
    }
    const std::int32_t size = body[0] | body[1] << 8 | body[2] << 16 | body[3] << 24;
    return Serializer::CatalogFromBytes(DecompressBlock(body.subspan(sizeof size), size));
}

/// Gathers the downloads of one list of links.
class DownloadBatch {
public:
    explicit DownloadBatch(std::size_t partsCount) : _partsCount(partsCount) {}

    [[nodiscard]] Future<CatalogParts> Result() const { return _promise.Future(); }

    void Download(IHttpDownloader& http, const CatalogPartExternal& part) {
        try {
            const auto start = SystemClock().Monotonic();
            _log->Debug("Start download catalog part from: " + part.Link);
            const auto body = http.Get(part.Link);
            const auto elapsed = (SystemClock().Monotonic() - start).Ticks / TimeSpan::TicksPerMillisecond;
            _log->Debug(fmt::format("Catalog part downloaded in {}ms: {}", elapsed, part.Link));
            RegisterPart(part, body);
        } catch (...) {
            FinishWithError(std::current_exception());
        }
    }

private:
    void RegisterPart(const CatalogPartExternal& part, ByteView body) {
        const std::scoped_lock lock(_mutex);
        if (Result().Completed()) {
            return;
        }
        _parts.emplace_back(part.Id, part.Version, ReadPartFile(body));
        if (_parts.size() == _partsCount) {
            _promise.Success(std::move(_parts));
        }
    }

    void FinishWithError(std::exception_ptr error) {
        const std::scoped_lock lock(_mutex);
        if (!Result().Completed()) {
            _promise.Fail(std::move(error));
        }
    }

    const std::shared_ptr<ILog> _log = LogManager::Create("Orvane.Sandbox.CdnCatalogDownloader");
    const std::size_t _partsCount;
    std::mutex _mutex;
    CatalogParts _parts;
    Promise<CatalogParts> _promise;
};

}  // namespace

const std::shared_ptr<ICatalogPartsStorage>& NullCatalogPartsStorage::Instance() {
    static const Immortal<std::shared_ptr<ICatalogPartsStorage>> instance(std::make_shared<NullCatalogPartsStorage>());
    return *instance;
}

Future<CatalogParts> CdnCatalogDownloader::DownloadParts(const std::shared_ptr<IHttpDownloader>& http,
                                                         const std::vector<CatalogPartExternal>& parts) {
    if (parts.empty()) {
        return Future<CatalogParts>::Success({});
    }
    const auto batch = std::make_shared<DownloadBatch>(parts.size());
    for (const auto& part : parts) {
        Execute::OnNewThread.Action([batch, http, part] { batch->Download(*http, part); });
    }
    return batch->Result();
}

}  // namespace Korvath::Gateway
