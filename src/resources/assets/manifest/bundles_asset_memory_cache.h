#pragma once

#include "resources/assets/asset_memory_cache.h"
#include "resources/content_sources.h"

namespace Korvath::Resources {

/// Loads an asset out of its bundle. What it needs is not loaded, only referenced, which keeps those bundles: the
/// engine follows the references into them by itself.
class BundlesAssetMemoryCache final : public AssetMemoryCache {
public:
    using AssetMemoryCache::AssetMemoryCache;

    /// The bundle of each asset, by the asset's name.
    using AssetBundles = OrderedMap<std::string, BundlePtr>;

    // `assetsToLoad` holds the main asset, whose key is in lower case, and all it needs. The main asset is the answer.
    void LoadAssets(const AssetType& type, const std::string& mainKey, const AssetBundles& assetsToLoad,
                    const ReferenceInfo& reference, OnProgress progress, OnResponseOf<AssetPtr> response,
                    RequestPriority priority = RequestPriority::Medium);
    AssetPtr LoadAssets(const AssetType& type, const std::string& mainKey, const AssetBundles& assetsToLoad,
                        const ReferenceInfo& reference);

private:
    /// References the dependencies, and makes the load of the main asset.
    [[nodiscard]] RequestPtr Prepare(const AssetType& type, const std::string& mainKey,
                                     const AssetBundles& assetsToLoad, const ReferenceInfo& reference,
                                     RequestPriority priority);
};

}  // namespace Korvath::Resources
