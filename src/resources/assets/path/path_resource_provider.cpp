/*
 * Resolves asset keys to paths and loads the assets from there, either queued or at once.
 * PathResourceProvider finds the path with GetAssetsPath and passes it with the key to
 * PathAssetMemoryCache, which wraps both in a LoadAssetByPathRequest. When that request is loaded,
 * it calls back into the virtual LoadByPath of the same cache, where the kind of storage is
 * decided. Scene loads do no path lookup here.
 */
#include "resources/assets/path/path_resource_provider.h"

#include <fmt/core.h>

namespace Korvath::Resources {
namespace {

// Refers to its cache without owning it, so it must not be loaded after the cache is gone.
class LoadAssetByPathRequest final : public LoadAssetToMemoryRequest {
public:
    LoadAssetByPathRequest(PathAssetMemoryCache& cache, std::string assetKey, AssetType type, std::string assetPath,
                           RequestPriority priority)
        : LoadAssetToMemoryRequest(std::move(assetKey), type, priority),
          _cache(cache),
          _assetPath(std::move(assetPath)) {}

    AssetPtr Load() const override { return _cache.LoadByPath(_assetPath, Type); }

    std::string DescribeMissing(bool isSynchronous) const override {
        return fmt::format("'{}' can't be loaded {} '{}'.", AssetKey, isSynchronous ? "from resources" : "by path",
                           _assetPath);
    }

private:
    PathAssetMemoryCache& _cache;
    std::string _assetPath;
};

}  // namespace

void PathAssetMemoryCache::LoadAsset(const AssetType& type, const std::string& assetKey, const std::string& assetPath,
                                     const ReferenceInfo& reference, OnProgress progress,
                                     OnResponseOf<AssetPtr> response, RequestPriority priority) {
    // The response is wrapped so that a failure names the asset key; a success passes through
    // unchanged. The key is captured by copy, since the caller's string may be gone when the
    // result arrives.
    Load(std::make_shared<LoadAssetByPathRequest>(*this, assetKey, type, assetPath, priority), reference,
         std::move(progress), [assetKey, response = std::move(response)](const ObjectResponse<AssetPtr>& result) {
             response(result.Success()
                          ? result
                          : Failure(fmt::format("Can't load asset '{}': {}\n", assetKey, MessageOf(result.Error()))));
         });
}

AssetPtr PathAssetMemoryCache::LoadAssetSync(const AssetType& type, const std::string& assetKey,
                                             const std::string& assetPath, const ReferenceInfo& reference) {
    return LoadNow(std::make_shared<LoadAssetByPathRequest>(*this, assetKey, type, assetPath, RequestPriority::Medium),
                   reference);
}

AssetPtr PathResourceProvider::ReadAsset(const AssetType& type, const std::string& assetKey,
                                         const ReferrerPtr& referrer,
                                         const std::optional<ReferenceInfo>& forceReferenceInfo) {
    const auto key = CheckAssetKey(assetKey);
    const auto reference = ReferenceFor(referrer, assetKey, forceReferenceInfo);
    // The path is looked up with assetKey as the caller wrote it, not with the checked key: where
    // the key itself serves as the path, its letter case has to survive.
    return LoadAssetRequest::CastAsset(type, key, Cache().LoadAssetSync(type, key, GetAssetsPath(assetKey), reference));
}

SceneRequestPtr PathResourceProvider::LoadScene(const std::string& sceneKey, OnResponseOf<ScenePtr> response,
                                                SceneLoadOptions options) {
    return Queue(MakeSceneRequest(sceneKey, std::move(response), std::move(options)),
                 [this](const SceneRequestPtr& request) { Scenes().LoadScene(request, request->Progress()); });
}

ScenePtr PathResourceProvider::LoadScene(const std::string& sceneKey, Engine::LoadSceneMode sceneMode) {
    return RunSceneRequest(sceneKey, sceneMode, [](const auto&) {});
}

void PathResourceProvider::Unload(const Keys& assetKeys, const ReferenceInfo& reference) {
    // The cache gives up its references first. The other way round, the assets released here would
    // still be held while the engine looks for unused ones.
    Cache().UnloadAssets(assetKeys, reference);
    Cache().ReleaseUnused();
}

void PathResourceProvider::UnloadUnused() {
    Cache().UnloadUnusedAssets();
    Cache().ReleaseUnused();
}

void PathResourceProvider::CheckManifest() const {
    // A missing manifest is acceptable only when keys may serve as paths.
    if (!AllowUsingAssetPaths && !_manifest) {
        ThrowNotInitialized(_name);
    }
}

bool PathResourceProvider::HasAsset(const std::string& lowerCaseKey) const {
    // Once paths are allowed, every key counts as present, and a wrong one shows up only when
    // loading fails. Otherwise the manifest is read without a test, so CheckManifest has to pass
    // beforehand.
    return AllowUsingAssetPaths || _manifest->contains(lowerCaseKey);
}

void PathResourceProvider::ProcessAssetRequest(const AssetRequestPtr& request) {
    Cache().LoadAsset(request->Type, request->AssetKey, GetAssetsPath(request->AssetKey), request->Reference,
                      request->Progress(), std::bind_front(Deliver, request), request->Priority());
}

std::string PathResourceProvider::GetAssetsPath(const std::string& assetKey) const {
    const auto key = Text::ToLower(assetKey);
    // If the manifest maps "hero" to "Art/Hero", the key "Hero" gives "Art/Hero". A key it lacks,
    // such as "Art/Tree", comes back unchanged, including its capitals.
    return _manifest && _manifest->contains(key) ? _manifest->at(key) : assetKey;
}

AssetPtr ResourceFolderAssetMemoryCache::LoadByPath(const std::string& assetPath, const AssetType& type) {
    // Compares for the exact class, so a type derived from TextAsset would go to the store.
    return *type.Class == typeid(Engine::TextAsset) ? Engine::Assets().LoadText(assetPath) : _store.Load(assetPath);
}

AssetDatabaseResourceProvider::AssetDatabaseResourceProvider(int maxAssetsLoadingsCount, bool allowUsingAssetPaths)
    : PathResourceProvider(TypeName, std::make_shared<ResourceFolderAssetMemoryCache>(maxAssetsLoadingsCount),
                           allowUsingAssetPaths) {
    throw Exception(
        fmt::format("{} available only on editor. Use other providers for runtime (ManifestResourceProvider, {})",
                    TypeName, ResourceFolderResourceProvider::TypeName));
}

}  // namespace Korvath::Resources
