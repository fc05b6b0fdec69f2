#pragma once

#include <unordered_set>

#include "resources/assets/assets_provider.h"
#include "resources/assets/manifest/bundle_loader.h"
#include "resources/assets/manifest/bundles_asset_memory_cache.h"

namespace Korvath::Resources {

struct BundleLoadOptions {
    OnProgress Progress;
    /// Otherwise they are only brought into the file cache.
    bool LoadToMemory = false;
    RequestPriority Priority = RequestPriority::Medium;
    LoadMode Mode = LoadMode::Default;
};

class LoadBundlesRequest final : public SimpleRequest {
public:
    LoadBundlesRequest(BundleList bundles, OnResponse response, BundleLoadOptions options)
        : SimpleRequest(std::move(response), std::move(options.Progress), options.Priority),
          BundleInfos(std::move(bundles)),
          LoadToMemory(options.LoadToMemory),
          Mode(options.Mode) {}

    const BundleList BundleInfos;
    const bool LoadToMemory;
    const LoadMode Mode;
};

struct ManifestProviderOptions {
    /// At least 1.
    int MaxAssetsLoadingsCount = 20;
    LoadMode Mode = LoadMode::Default;
    /// Releasing assets also unloads the bundles that are no longer needed.
    bool AutoUnloadUnusedBundles = true;
    /// Bundles are first tried synchronously from the file cache, on the main thread.
    bool ForceSyncBundlesLoad = false;
};

/// Serves the assets, bundles and scenes of a manifest, downloading what is missing. A bundle stays loaded while an
/// asset of it is held or loading, or while a bundle that needs it stays. Call it on the main thread.
/// A scene request gives up its place in the resource system once it has begun, since its parts queue there too.
class ManifestResourceProvider final : public CachingAssetsProvider,
                                       public std::enable_shared_from_this<ManifestResourceProvider> {
public:
    static constexpr std::string_view TypeName = "ManifestResourceProvider";
    [[nodiscard]] std::string_view ProviderTypeName() const override { return TypeName; }

    ManifestResourceProvider(std::shared_ptr<IFileLoader> fileLoader, std::shared_ptr<IFileCache> fileCache,
                             std::shared_ptr<IFileCacheFileInfoProvider> fileInfoProvider,
                             ManifestProviderOptions options = {});

    bool AutoUnloadUnusedBundles;
    std::atomic<bool> ForceSyncBundlesLoad;

    /// May be called again with another manifest.
    void Initialize(std::shared_ptr<const ResourceSystemManifest> manifest);
    /// Throws before `Initialize`.
    [[nodiscard]] const ResourceSystemManifest& Manifest() const;
    [[nodiscard]] const BundleLoader& Bundles() const { return _bundleLoader; }
    [[nodiscard]] const ResourceLoader& Loader() const { return _resourceLoader; }

    AssetPtr ReadAsset(const AssetType& type, const std::string& assetKey, const ReferrerPtr& referrer,
                       const std::optional<ReferenceInfo>& forceReferenceInfo) override;
    /// Answers on the main thread.
    std::shared_ptr<LoadBundlesRequest> LoadBundles(BundleList bundles, OnResponse response,
                                                    BundleLoadOptions options = {});
    /// Brings the bundles of the assets, and of all they need, into the file cache.
    std::shared_ptr<LoadBundlesRequest> PreLoadAssets(const Keys& assetKeys, OnResponse response,
                                                      OnProgress progress = {},
                                                      RequestPriority priority = RequestPriority::Medium);
    [[nodiscard]] bool IsInCache(const BundleInfo& bundle) const;
    [[nodiscard]] BundleList GetUncachedBundleInfos() const;

    /// In single mode, the assets that the current scene shares with the new one are handed over, not reloaded.
    SceneRequestPtr LoadScene(const std::string& sceneKey, OnResponseOf<ScenePtr> response,
                              SceneLoadOptions options = {}) override;
    ScenePtr LoadScene(const std::string& sceneKey,
                       Engine::LoadSceneMode sceneMode = Engine::LoadSceneMode::Single) override;
    [[deprecated("Use UnloadSceneAsync")]] void UnloadScene(ScenePtr scene) override;
    void UnloadSceneAsync(ScenePtr scene, OnResponse response) override;

    using AssetsProvider::Unload;
    void Unload(const Keys& assetKeys, const ReferenceInfo& reference) override;
    void UnloadWithDependencies(const std::string& assetKey, const ReferrerPtr& referrer);
    void UnloadWithDependencies(const std::string& assetKey, const ReferenceInfo& reference);
    void UnloadUnused() override;
    void UnloadBundles(BundleList bundles, bool unloadUsedBundles = false);

    [[nodiscard]] std::string ToString() const override;
    void Dispose() override;

private:
    /// What one asset needs, by the manifest of the moment at which its load began.
    struct LoadPlan {
        std::shared_ptr<const ResourceSystemManifest> Manifest;
        Keys Names;
        BundleList Bundles;
    };

    /// What the scene that is being replaced holds until the new one does.
    struct Handover {
        Keys CrossAssets;
        ReferenceInfo PreviousReference;
    };

    /// For each bundle, the keys of the scenes that it holds.
    using SceneBundles = std::unordered_map<std::string, Keys>;

    /// Throws for a scene that no bundle lists.
    [[nodiscard]] static SceneBundles InitializeSceneBundlesList(const ResourceSystemManifest& manifest);
    void CheckManifest() const override { (void)Manifest(); }
    [[nodiscard]] bool HasAsset(const std::string& lowerCaseKey) const override;
    void ProcessAssetRequest(const AssetRequestPtr& request) override;
    [[nodiscard]] LoadPlan PlanAndLock(const std::string& assetKey);
    void LoadBundlesInternal(const BundleList& bundles, LoadMode mode, OnProgress progress,
                             OnResponseOf<BundleMap> response);
    [[nodiscard]] BundlesAssetMemoryCache::AssetBundles GetAssetBundleMap(const LoadPlan& plan,
                                                                          const BundleMap& bundles);
    [[nodiscard]] BundlesAssetMemoryCache& Cache() const;

    void FillRelatedBundles(const LoadPlan& plan);
    void UnloadUnusedBundles();
    [[nodiscard]] bool IsInUse(const BundleInfo& bundle) const;
    /// The scenes that go with the bundle; nothing when it must stay.
    [[nodiscard]] std::optional<std::vector<ScenePtr>> TestCandidate(const BundleInfo& bundle) const;

    [[nodiscard]] const SceneInfo& FindScene(const std::string& sceneKey) const;
    /// A callback that goes on with `step` unless it is answered an error. Any failure completes the request.
    [[nodiscard]] OnResponse SceneStep(const SceneRequestPtr& request, std::function<void()> step);
    void LoadSceneAssets(const SceneRequestPtr& request);
    void LoadSceneBundle(const SceneRequestPtr& request);
    [[nodiscard]] std::optional<Handover> PrepareSceneBundles(const LoadSceneRequest& request);
    /// A scene's assets that came from memory hold it on their key alone, and the scene lets go of all that they
    /// need when it goes: so it holds those too, before the scene it replaces lets go of them.
    void HoldSceneAssets(const LoadSceneRequest& request);
    void FinishHandover(const std::optional<Handover>& handover);
    void UnloadSceneNow(ScenePtr scene);
    void TryUnloadSceneBundle(const LoadedScene& scene);
    void UnloadSceneBundle(const std::string& sceneKey);

    ResourceLoader _resourceLoader;
    BundleLoader _bundleLoader{_resourceLoader};
    SceneBundles _sceneBundles;

    /// Held while bundles are being unloaded, and by the worker while it locks a load's assets, so that a load never
    /// takes a bundle that is just going. The worker takes no lock under it but that of the asset locks.
    mutable std::recursive_mutex _unloadingMutex;
    std::shared_ptr<const ResourceSystemManifest> _manifest;

    std::recursive_mutex _relatedMutex;
    /// For each bundle, those that need it.
    std::unordered_map<std::string, std::unordered_set<std::string>> _relatedBundlesInMemory;
};

/// The provider that is bound to the system; throws when there is none.
[[nodiscard]] inline ManifestResourceProvider& ManifestProvider(const ResourceSystem& system) {
    return system.GetResourceProvider<ManifestResourceProvider>();
}

/// The provider's operations, through the system that it is bound to. Each throws when none is bound. A scene object
/// holds what it loads for as long as it exists.
namespace ManifestResourceProviderExtensions {

using SceneObjectRef = Engine::Ref<Engine::SceneObject>;

template <typename T>
AssetRequestPtr LoadAsset(const ResourceSystem& system, const std::string& assetKey, const ReferrerPtr& referrer,
                          OnResponseOf<std::shared_ptr<T>> response, const AssetLoadOptions& options = {}) {
    return ManifestProvider(system).LoadAsset<T>(assetKey, referrer, std::move(response), options);
}

template <typename T>
AssetRequestPtr LoadAsset(const ResourceSystem& system, const std::string& assetKey, SceneObjectRef sceneObject,
                          OnResponseOf<std::shared_ptr<T>> response, const AssetLoadOptions& options = {}) {
    return LoadAsset<T>(system, assetKey, SceneObjectReferrer::Create(std::move(sceneObject)), std::move(response),
                        options);
}

template <typename T>
AssetRequests LoadAssets(const ResourceSystem& system, const Keys& assetKeys, const ReferrerPtr& referrer,
                         OnResponse response, const AssetLoadOptions& options = {}) {
    return ManifestProvider(system).LoadAssets<T>(assetKeys, referrer, std::move(response), options);
}

template <typename T>
AssetRequests LoadAssets(const ResourceSystem& system, const Keys& assetKeys, SceneObjectRef sceneObject,
                         OnResponse response, const AssetLoadOptions& options = {}) {
    return LoadAssets<T>(system, assetKeys, SceneObjectReferrer::Create(std::move(sceneObject)), std::move(response),
                         options);
}

std::shared_ptr<LoadBundlesRequest> LoadBundles(const ResourceSystem& system, BundleList bundles, OnResponse response,
                                                BundleLoadOptions options = {});
std::shared_ptr<LoadBundlesRequest> PreLoadAssets(const ResourceSystem& system, const Keys& assetKeys,
                                                  OnResponse response, OnProgress progress = {},
                                                  RequestPriority priority = RequestPriority::Medium);
SceneRequestPtr LoadScene(const ResourceSystem& system, const std::string& sceneKey, OnResponseOf<ScenePtr> response,
                          SceneLoadOptions options = {});

void Unload(const ResourceSystem& system, const std::string& assetKey, const ReferrerPtr& referrer);
void Unload(const ResourceSystem& system, const std::string& assetKey, const ReferenceInfo& reference);
void Unload(const ResourceSystem& system, const Keys& assetKeys, const ReferenceInfo& reference);
void UnloadWithDependencies(const ResourceSystem& system, const std::string& assetKey, const ReferrerPtr& referrer);
void UnloadWithDependencies(const ResourceSystem& system, const std::string& assetKey, const ReferenceInfo& reference);
void UnloadUnused(const ResourceSystem& system);

/// Whether its file is in the provider's file cache.
[[nodiscard]] bool IsInCache(const ManifestResourceProvider& provider, const BundleInfo& bundle);
/// The manifest's bundles whose files are not, in its order.
[[nodiscard]] BundleList GetUncachedBundleInfos(const ManifestResourceProvider& provider);

}  // namespace ManifestResourceProviderExtensions

}  // namespace Korvath::Resources
