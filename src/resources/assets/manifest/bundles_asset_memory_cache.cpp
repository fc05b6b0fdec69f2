/*
 * Only the main asset is loaded here; the assets it depends on just get a reference in the cache.
 * Both LoadAssets overloads go through Prepare, which adds those references and makes the request
 * for the main asset. The base class then runs that request, either with callbacks or while the
 * caller waits. Failures of both kinds pass through CannotLoad, so they read alike.
 */
#include "resources/assets/manifest/bundles_asset_memory_cache.h"

#include <fmt/core.h>

#include "common/invoke_safe.h"
#include "engine/assets/asset_bundle.h"
#include "platform/text.h"

namespace Korvath::Resources {
namespace {

class LoadAssetFromBundleRequest final : public LoadAssetToMemoryRequest {
public:
    LoadAssetFromBundleRequest(std::string assetKey, AssetType type, BundlePtr bundle, RequestPriority priority)
        : LoadAssetToMemoryRequest(std::move(assetKey), type, priority), _bundle(std::move(bundle)) {}

    // Without a bundle the result is null, not an exception.
    AssetPtr Load() const override { return _bundle ? _bundle->LoadAsset(AssetKey) : nullptr; }

    // A bundle that has been unloaded is shown as NULL, just like one that was never given.
    std::string DescribeMissing(bool) const override {
        return fmt::format("'{}' can't be loaded from bundle '{}'.", AssetKey,
                           _bundle && _bundle->IsLoaded() ? _bundle->Name() : "NULL");
    }

private:
    BundlePtr _bundle;
};

/// For a component, it is the template that carries it that is loaded.
AssetType GetAssetTypeToLoad(const AssetType& type) {
    // The same type is used for the check of the dependencies and for the request, so both must
    // get it from here.
    return type.IsComponent ? AssetMemoryCacheBase::BaseAssetType() : type;
}

std::exception_ptr CannotLoad(std::string_view key, const std::exception_ptr& error) {
    return Failure(fmt::format("Can't load asset '{}': {}\n{}\n", key, MessageOf(error), Describe(error)));
}

}  // namespace

void BundlesAssetMemoryCache::LoadAssets(const AssetType& type, const std::string& mainKey,
                                         const AssetBundles& assetsToLoad, const ReferenceInfo& reference,
                                         OnProgress progress, OnResponseOf<AssetPtr> response,
                                         RequestPriority priority) {
    // The dependencies count as done from the start. With four assets and the main one half
    // loaded, this reports (4 - 1 + 0.5) / 4 = 0.875; with one asset it reports that asset's own
    // progress. The count can't be zero, as Prepare refuses an empty map before anything is
    // reported.
    const auto report = [progress = std::move(progress), count = static_cast<float>(assetsToLoad.size())](float own) {
        Common::InvokeSafe(progress, (count - 1 + own) / count);
    };
    Load(Prepare(type, mainKey, assetsToLoad, reference, priority), reference, report,
         [mainKey, report, response = std::move(response)](const ObjectResponse<AssetPtr>& result) {
             // Brings the progress to exactly 1 before the answer, after a failure too.
             report(1);
             response(result.Success() ? result : CannotLoad(mainKey, result.Error()));
         });
}

AssetPtr BundlesAssetMemoryCache::LoadAssets(const AssetType& type, const std::string& mainKey,
                                             const AssetBundles& assetsToLoad, const ReferenceInfo& reference) {
    const auto request = Prepare(type, mainKey, assetsToLoad, reference, RequestPriority::Medium);
    try {
        return LoadNow(request, reference);
    } catch (...) {
        // Throws the same text that the asynchronous overload would put in its response.
        std::rethrow_exception(CannotLoad(mainKey, std::current_exception()));
    }
}

AssetMemoryCache::RequestPtr BundlesAssetMemoryCache::Prepare(const AssetType& type, const std::string& mainKey,
                                                              const AssetBundles& assetsToLoad,
                                                              const ReferenceInfo& reference,
                                                              RequestPriority priority) {
    RequireArgument(!assetsToLoad.empty(), "assetsToLoad");
    // Stays null if no name matches the main key, and the request then has nothing to load from.
    BundlePtr home;
    for (const auto& [name, bundle] : assetsToLoad) {
        // Keys are compared and cached in lower case, while the names in the map may be in any
        // case.
        const auto key = Text::ToLower(name);
        if (key == mainKey) {
            home = bundle;
            continue;
        }
        // Only the reference: the entry keeps whatever it holds.
        std::ignore = CheckAssetRequiresLoading(key, mainKey, GetAssetTypeToLoad(type),
                                                [&](const AssetPtr&) { AddAsset(key, nullptr, reference); });
    }
    return std::make_shared<LoadAssetFromBundleRequest>(mainKey, GetAssetTypeToLoad(type), home, priority);
}

}  // namespace Korvath::Resources
