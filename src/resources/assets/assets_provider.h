#pragma once

#include "resources/assets/asset_memory_cache.h"
#include "resources/assets/scene_manager.h"
#include "resources/resource_system.h"

namespace Korvath::Resources {

using AssetRequestPtr = std::shared_ptr<LoadAssetRequest>;
/// Shared, since a provider that falls back refills it.
using AssetRequests = std::shared_ptr<std::vector<AssetRequestPtr>>;
using SceneRequestPtr = std::shared_ptr<LoadSceneRequest>;

struct AssetLoadOptions {
    OnProgress Progress;
    RequestPriority Priority = RequestPriority::Medium;
    /// Registered in place of a reference of the referrer under the asset's key.
    std::optional<ReferenceInfo> ForceReferenceInfo;
    LoadMode Mode = LoadMode::Default;
};

/// Hands out assets and scenes by key, and keeps each in memory while somebody refers to it. Misuse throws. A load
/// that succeeds answers on the main thread, or at once from memory; one that fails answers where it failed.
/// A scene object is a referrer through `SceneObjectReferrer::Create`.
class AssetsProvider : public ResourceProvider {
public:
    /// For requests in the mode `Default`.
    LoadMode Mode = LoadMode::Default;
    /// Follows the requests whose callers follow nothing.
    inline static const OnProgress ProgressDummy = [](float) {};

    template <typename T>
    AssetRequestPtr LoadAsset(const std::string& assetKey, const ReferrerPtr& referrer,
                              OnResponseOf<std::shared_ptr<T>> response, const AssetLoadOptions& options = {}) {
        auto typed = [response = std::move(response)](const ObjectResponse<AssetPtr>& result) {
            result.Success() ? response(Engine::AssetLibrary::Cast<T>(result.Object())) : response(result.Error());
        };
        return RequestAsset(AssetType::Of<T>(), assetKey, referrer, std::move(typed), options);
    }

    /// Answers once for all. Nothing loads unless every key is known.
    template <typename T>
    AssetRequests LoadAssets(const Keys& assetKeys, const ReferrerPtr& referrer, OnResponse response,
                             const AssetLoadOptions& options = {}) {
        return RequestAssets(AssetType::Of<T>(), assetKeys, referrer, std::move(response), options);
    }

    /// Main thread only. Never downloads; throws on failure.
    template <typename T>
    std::shared_ptr<T> LoadAsset(const std::string& assetKey, const ReferrerPtr& referrer,
                                 const std::optional<ReferenceInfo>& forceReferenceInfo = {}) {
        return Engine::AssetLibrary::Cast<T>(ReadAsset(AssetType::Of<T>(), assetKey, referrer, forceReferenceInfo));
    }

    // The untyped halves of those three.
    virtual AssetRequestPtr RequestAsset(const AssetType& type, const std::string& assetKey,
                                         const ReferrerPtr& referrer, OnResponseOf<AssetPtr> response,
                                         const AssetLoadOptions& options) = 0;
    virtual AssetRequests RequestAssets(const AssetType& type, const Keys& assetKeys, const ReferrerPtr& referrer,
                                        OnResponse response, const AssetLoadOptions& options) = 0;
    virtual AssetPtr ReadAsset(const AssetType& type, const std::string& assetKey, const ReferrerPtr& referrer,
                               const std::optional<ReferenceInfo>& forceReferenceInfo) = 0;

    virtual SceneRequestPtr LoadScene(const std::string& sceneKey, OnResponseOf<ScenePtr> response,
                                      SceneLoadOptions options = {}) = 0;
    virtual ScenePtr LoadScene(const std::string& sceneKey,
                               Engine::LoadSceneMode sceneMode = Engine::LoadSceneMode::Single) = 0;
    /// Prefer `UnloadSceneAsync`.
    virtual void UnloadScene(ScenePtr scene) { _scenes->UnloadScene(std::move(scene)); }
    virtual void UnloadSceneAsync(ScenePtr scene, OnResponse response) {
        _scenes->UnloadSceneAsync(std::move(scene), std::move(response));
    }

    /// Every release also drops whatever else is no longer held.
    virtual void Unload(const Keys& assetKeys, const ReferenceInfo& reference) = 0;
    void Unload(const std::string& assetKey, const ReferenceInfo& reference) { Unload(Keys{assetKey}, reference); }
    void Unload(const std::string& assetKey, const ReferrerPtr& referrer);
    virtual void UnloadUnused() = 0;

    [[nodiscard]] SceneManager& Scenes() const { return *_scenes; }
    [[nodiscard]] LoadMode GetRequestLoadMode(LoadMode mode) const { return mode == LoadMode::Default ? Mode : mode; }

protected:
    /// Has `work` called with the request on the worker thread when its turn comes.
    template <typename Request, typename Work>
    std::shared_ptr<Request> Queue(std::shared_ptr<Request> request, Work work) {
        request->ProcessAction = [work = std::move(work)](const std::shared_ptr<ResourceRequest>& started) {
            work(std::static_pointer_cast<Request>(started));
        };
        AddRequest(request);
        return request;
    }

    [[nodiscard]] SceneRequestPtr MakeSceneRequest(const std::string& sceneName, OnResponseOf<ScenePtr> response,
                                                   SceneLoadOptions options) const;
    /// Loads a scene on this thread, after `prepare`, under a request that ends whatever happens.
    ScenePtr RunSceneRequest(const std::string& sceneName, Engine::LoadSceneMode sceneMode,
                             const std::function<void(const LoadSceneRequest&)>& prepare);
    /// Calls a caller's handler, and logs its failure.
    static void Respond(std::string_view kind, std::string_view key, const std::function<void()>& handler);

private:
    void AddRequest(std::shared_ptr<ResourceRequest> request);

    std::shared_ptr<SceneManager> _scenes = std::make_shared<SceneManager>();
};

/// A provider that serves from a memory cache, and loads into it what is missing.
class AssetsProviderWithMemoryCache : public AssetsProvider {
public:
    [[nodiscard]] virtual bool IsInMemory(const std::string& assetKey) const = 0;

    /// Adds a reference under the empty request key. Throws when the asset is not in memory.
    template <typename T>
    std::shared_ptr<T> GetAsset(const std::string& assetKey, const ReferrerPtr& referrer) {
        return Engine::AssetLibrary::Cast<T>(TakeAsset(AssetType::Of<T>(), assetKey, referrer));
    }
    virtual AssetPtr TakeAsset(const AssetType& type, const std::string& assetKey, const ReferrerPtr& referrer) = 0;
};

/// The course of a load that all providers with a cache of their own share.
class CachingAssetsProvider : public AssetsProviderWithMemoryCache {
public:
    ~CachingAssetsProvider() override { _cache->Dispose(); }

    AssetRequestPtr RequestAsset(const AssetType& type, const std::string& assetKey, const ReferrerPtr& referrer,
                                 OnResponseOf<AssetPtr> response, const AssetLoadOptions& options) override;
    AssetRequests RequestAssets(const AssetType& type, const Keys& assetKeys, const ReferrerPtr& referrer,
                                OnResponse response, const AssetLoadOptions& options) override;
    AssetPtr TakeAsset(const AssetType& type, const std::string& assetKey, const ReferrerPtr& referrer) override;
    [[nodiscard]] bool IsInMemory(const std::string& assetKey) const override;

    [[nodiscard]] int MaxAssetsLoadingsCount() const { return _cache->MaxActiveLoadings; }
    void SetMaxAssetsLoadingsCount(int count) { _cache->MaxActiveLoadings = count; }
    [[nodiscard]] AssetMemoryCache& MemoryCache() const { return *_cache; }
    [[nodiscard]] std::string ToString() const override { return _cache->ToString(); }
    void Dispose() override { _cache->Dispose(); }

protected:
    explicit CachingAssetsProvider(std::shared_ptr<AssetMemoryCache> cache) : _cache(std::move(cache)) {}

    /// Throws until the provider can tell which keys it has.
    virtual void CheckManifest() const = 0;
    [[nodiscard]] virtual bool HasAsset(const std::string& lowerCaseKey) const = 0;
    /// Worker thread: loads what is not in memory, and completes the request.
    virtual void ProcessAssetRequest(const AssetRequestPtr& request) = 0;
    /// Refers to an asset that is in memory, and not to what it needs: a holder that releases only the key it took
    /// would otherwise keep those in memory for good.
    void HoldCached(const std::string& assetKey, const AssetPtr& asset, const ReferenceInfo& reference) {
        _cache->AddAsset(assetKey, asset, reference);
    }

    /// Returns the key in lower case.
    std::string CheckAssetKey(const std::string& assetKey) const;
    void CheckAssetKeys(const Keys& assetKeys) const;
    [[noreturn]] static void ThrowNotInitialized(std::string_view provider);
    /// Throws unless its referrer is alive.
    [[nodiscard]] static ReferenceInfo ReferenceFor(const ReferrerPtr& referrer, const std::string& requestKey,
                                                    const std::optional<ReferenceInfo>& forced);
    /// An error completes the request here, an asset on the main thread.
    static void Deliver(const AssetRequestPtr& request, const ObjectResponse<AssetPtr>& result);

private:
    std::shared_ptr<AssetMemoryCache> _cache;
};

}  // namespace Korvath::Resources
