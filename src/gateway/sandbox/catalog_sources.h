#pragma once

#include "backend/common/future.h"
#include "backend/model/catalog/catalog.h"
#include "gateway/models.h"
#include "platform/bytes.h"

namespace Korvath::Gateway {

using CatalogParts = std::vector<Backend::CatalogPart>;

/// Keeps catalog parts on the device. It is called on background threads, one at a time.
class ICatalogPartsStorage {
public:
    virtual ~ICatalogPartsStorage() = default;

    [[nodiscard]] virtual CatalogParts LoadAll() = 0;
    /// Replaces what was stored.
    virtual void StoreAll(const CatalogParts& parts) = 0;
};

class NullCatalogPartsStorage final : public ICatalogPartsStorage {
public:
    [[nodiscard]] static const std::shared_ptr<ICatalogPartsStorage>& Instance();

    CatalogParts LoadAll() override { return {}; }
    void StoreAll(const CatalogParts&) override {}
};

class IHttpDownloader {
public:
    virtual ~IHttpDownloader() = default;

    /// Blocks, and throws on failure. Several threads call it at once.
    [[nodiscard]] virtual Bytes Get(const std::string& link) = 0;
};

namespace CdnCatalogDownloader {

/// Fetches all the links at once. The parts come in the order in which they arrived; the first failure fails them all.
[[nodiscard]] Backend::Future<CatalogParts> DownloadParts(const std::shared_ptr<IHttpDownloader>& http,
                                                          const std::vector<CatalogPartExternal>& parts);

}  // namespace CdnCatalogDownloader
}  // namespace Korvath::Gateway
