#pragma once

#include <functional>
#include <list>
#include <unordered_map>

#include "resources/assets/asset_type.h"
#include "resources/assets/references.h"
#include "resources/resource_request.h"

namespace Korvath::Resources {

/// One asset in memory, and the references that keep it there.
struct CachedAssetInfo {
    std::string Key;
    /// Null for a dependency that was never asked for itself.
    AssetPtr Asset;
    std::vector<ReferenceInfo> ReferenceInfos;

    void AddReference(const ReferenceInfo& reference);
    [[nodiscard]] bool ContainsReference(const ReferenceInfo& reference) const;
    void RemoveReference(const ReferenceInfo& reference);
    /// False when that holder had none.
    bool RemoveReferenceInfos(const ReferrerPtr& referrer);
    [[nodiscard]] bool IsFree() const;

private:
    [[nodiscard]] bool Matches(const ReferenceInfo& stored, const ReferenceInfo& given) const;
};

/// Loaded assets by key, in any letter case. Any thread may use it, but releases ask the holders whether they are
/// disposed, which most can only tell on the main thread.
class AssetMemoryCacheBase : public IDisposable {
public:
    explicit AssetMemoryCacheBase(int maxActiveLoadings) : MaxActiveLoadings(maxActiveLoadings) {}

    std::atomic<int> MaxActiveLoadings;

    [[nodiscard]] bool Contains(std::string_view assetKey) const;
    [[nodiscard]] bool Contains(std::string_view assetKey, const AssetType& type) const {
        return Find(assetKey, type) != nullptr;
    }
    /// Null unless it is cached as the required type.
    [[nodiscard]] AssetPtr Find(std::string_view assetKey, const AssetType& type) const;
    /// Adds the reference.
    AssetPtr GetAsset(std::string_view assetKey, const ReferenceInfo& reference, bool throwException);
    /// The key is in lower case. Without an asset, only the reference is added.
    void AddAsset(const std::string& assetKey, AssetPtr asset, const ReferenceInfo& reference);

    /// Also sweeps out everything else that is free. Returns the keys that went.
    Keys UnloadAssets(const Keys& assetKeys, const ReferenceInfo& reference);
    Keys UnloadUnusedAssets();
    /// Without a reference, the asset goes whoever holds it. True if it went.
    bool UnloadAsset(std::string_view assetKey, const std::optional<ReferenceInfo>& reference);
    /// Through `ReleaseUnmanagedResources`.
    void Dispose() override { ReleaseUnmanagedResources(); }

    /// Alive and of exactly that type. Every asset passes for `BaseAssetType`.
    [[nodiscard]] static bool IsRequiredType(const AssetType& type, const AssetPtr& asset);
    /// The engine's base of every asset, as which anything may be asked for.
    [[nodiscard]] static AssetType BaseAssetType() { return AssetType::Of<Engine::Asset>(); }

protected:
    /// Lets every asset go.
    virtual void ReleaseUnmanagedResources();
    [[nodiscard]] Keys CachedKeys() const;

private:
    mutable std::recursive_mutex _cacheMutex;
    OrderedMap<std::string, CachedAssetInfo> _cachedAssets;
};

/// One engine load that several callers may wait for. A derived type knows where the asset comes from.
class LoadAssetToMemoryRequest {
public:
    LoadAssetToMemoryRequest(std::string assetKey, AssetType type, RequestPriority priority)
        : AssetKey(std::move(assetKey)), Type(type), Priority(priority) {}
    virtual ~LoadAssetToMemoryRequest() = default;

    const std::string AssetKey;
    const AssetType Type;
    RequestPriority Priority;
    Event<float> ProgressChanged;
    Event<const ObjectResponse<AssetPtr>&> LoadComplete;

    // Raise the events; a handler that fails is logged.
    void OnProgressChanged(float progress) const;
    void OnLoadComplete(const ObjectResponse<AssetPtr>& result) const;

    /// Main thread only. Null when nothing is there.
    [[nodiscard]] virtual AssetPtr Load() const = 0;
    [[nodiscard]] virtual std::string DescribeMissing(bool isSynchronous) const = 0;
};

/// Loads what a cache's queue asks for.
class IAssetsLoader {
public:
    using RequestPtr = std::shared_ptr<LoadAssetToMemoryRequest>;

    virtual ~IAssetsLoader() = default;

    /// Starts the load; the request's completion tells how it ended.
    virtual void ProcessRequest(const RequestPtr& request) = 0;
    /// Main thread only. Loads at once, and throws on failure.
    [[nodiscard]] virtual AssetPtr ProcessRequestSync(const RequestPtr& request) = 0;
};

/// A cache with a queue of loads, which routines on the main thread drain, the lowest priority first.
/// It is shared, since the routines keep it. Locks are taken in the order queue, cache, asset locks.
/// It is its own loader: its routines drain the queue, so a request is never handed to a loader one by one.
class AssetMemoryCache : public AssetMemoryCacheBase,
                         public IAssetsLoader,
                         public std::enable_shared_from_this<AssetMemoryCache> {
public:
    using AssetMemoryCacheBase::AssetMemoryCacheBase;

    [[nodiscard]] IAssetsLoader& AssetsLoader() { return *this; }
    /// Not supported: queued loads go through the draining routines.
    void ProcessRequest(const RequestPtr& request) override;
    /// Those who wait in the queue for the same request get the outcome too.
    [[nodiscard]] AssetPtr ProcessRequestSync(const RequestPtr& request) override;

    /// Cached, being loaded, or locked.
    [[nodiscard]] bool IsInUse(std::string_view assetKey) const;
    // The keys are in lower case. Each lock needs an unlock of its own.
    void LockAssets(const Keys& assetKeys);
    void UnlockAssets(const Keys& assetKeys);

    /// How many routines are draining the queue.
    [[nodiscard]] int ActiveLoadings() const;
    [[nodiscard]] std::string ToString() const;

protected:
    /// Also forgets the loads and locks; those who still wait are not answered.
    void ReleaseUnmanagedResources() override;

    /// Answers from the cache, or joins the pending load of the key, or queues this one. The last priority holds.
    void Load(RequestPtr request, ReferenceInfo reference, OnProgress progress, OnResponseOf<AssetPtr> response);
    /// Main thread only. Those who wait in the queue for the same key get the outcome too.
    AssetPtr LoadNow(RequestPtr request, const ReferenceInfo& reference);
    /// Whether an entry of a load must still be loaded. The main asset must, unless it is cached as `mainType`; any
    /// other entry is never loaded itself, since the engine finds it through the main asset. An entry that needs no
    /// load is answered at once through `cached`, with what the cache holds: for another entry, perhaps nothing.
    [[nodiscard]] bool CheckAssetRequiresLoading(const std::string& assetKey, const std::string& mainKey,
                                                 const AssetType& mainType,
                                                 const std::function<void(const AssetPtr&)>& cached) const;

private:
    void EnqueueLoadingRequest(RequestPtr request);
    [[nodiscard]] RequestPtr DequeueLoadingRequest();
    void ProcessQueue();
    static Task<> LoadQueuedAssetsRoutine(std::shared_ptr<AssetMemoryCache> cache);
    void Finish(LoadAssetToMemoryRequest& request, const ObjectResponse<AssetPtr>& result);

    mutable std::recursive_mutex _queueMutex;
    std::unordered_map<std::string, RequestPtr> _loadingMap;
    std::list<RequestPtr> _loadingQueue;
    int _activeLoadings = 0;
    bool _requireSorting = false;
    std::atomic<bool> _isDisposed = false;

    mutable std::recursive_mutex _locksMutex;
    std::unordered_map<std::string, int> _assetLocks;
};

}  // namespace Korvath::Resources
