/*
 * Keeps assets in memory, each with the references that hold it, and `UnloadUnusedAssets` drops
 * those whose referrers are all gone. `Load` answers from the cache or joins a pending request,
 * and coroutines on the main thread work through the queue; `LoadNow` loads within the call.
 * `_loadingMap` holds a request until it is finished, `_loadingQueue` only until a routine takes
 * it. Where mutexes nest, `_queueMutex` is taken before `_cacheMutex` or `_locksMutex`; the
 * opposite order could deadlock.
 */
#include "resources/assets/asset_memory_cache.h"

#include <algorithm>

#include <fmt/core.h>

#include "common/coroutine_manager.h"
#include "common/invoke_safe.h"
#include "engine/waits.h"

namespace Korvath::Resources {
namespace {

std::string CacheKey(std::string_view assetKey) {
    RequireArgument(!assetKey.empty(), "assetKey");
    return Text::ToLower(assetKey);
}

// Every outcome becomes a response: an asset of the wrong type counts as missing, and an exception
// is carried as the error, so that waiters can be answered before anything is thrown.
ObjectResponse<AssetPtr> Perform(const LoadAssetToMemoryRequest& request, bool isSynchronous) {
    try {
        if (auto asset = request.Load(); asset && request.Type.Accepts(*asset)) {
            return asset;
        }
        return Failure(request.DescribeMissing(isSynchronous));
    } catch (...) {
        return std::current_exception();
    }
}

}  // namespace

void CachedAssetInfo::AddReference(const ReferenceInfo& reference) {
    if (!ContainsReference(reference)) {
        ReferenceInfos.push_back(reference);
    }
}

bool CachedAssetInfo::ContainsReference(const ReferenceInfo& reference) const {
    return std::ranges::any_of(ReferenceInfos, [&](const auto& stored) { return Matches(stored, reference); });
}

void CachedAssetInfo::RemoveReference(const ReferenceInfo& reference) {
    std::erase_if(ReferenceInfos, [&](const auto& stored) { return Matches(stored, reference); });
}

bool CachedAssetInfo::RemoveReferenceInfos(const ReferrerPtr& referrer) {
    return std::erase_if(ReferenceInfos, [&](const auto& stored) { return stored.Referrer == referrer; }) > 0;
}

bool CachedAssetInfo::IsFree() const {
    // An entry without references is free too, as `all_of` holds for an empty list. A null
    // referrer holds nothing.
    return std::ranges::all_of(ReferenceInfos,
                               [](const auto& stored) { return !stored.Referrer || stored.Referrer->IsDisposed(); });
}

// A stored reference without a request key stands for the entry's own key. In the entry "icons/a"
// it matches a given "icons/a" but not "icons/b". The rule is one-way: a stored "icons/a" does not
// match a given reference without a key.
bool CachedAssetInfo::Matches(const ReferenceInfo& stored, const ReferenceInfo& given) const {
    return stored.Referrer == given.Referrer &&
           (stored.RequestKey == given.RequestKey || (!stored.RequestKey && given.RequestKey == Key));
}

bool AssetMemoryCacheBase::Contains(std::string_view assetKey) const {
    const std::lock_guard lock(_cacheMutex);
    return _cachedAssets.Contains(CacheKey(assetKey));
}

AssetPtr AssetMemoryCacheBase::Find(std::string_view assetKey, const AssetType& type) const {
    const std::lock_guard lock(_cacheMutex);
    const auto* entry = _cachedAssets.Find(CacheKey(assetKey));
    // Absent, dead and mistyped assets all read as null, and no reference is added, unlike in
    // `GetAsset`.
    return entry && IsRequiredType(type, entry->Asset) ? entry->Asset : nullptr;
}

AssetPtr AssetMemoryCacheBase::GetAsset(std::string_view assetKey, const ReferenceInfo& reference,
                                        bool throwException) {
    const auto key = CacheKey(assetKey);
    const std::lock_guard lock(_cacheMutex);
    if (auto* entry = _cachedAssets.Find(key)) {
        entry->AddReference(reference);
        return entry->Asset;
    }
    if (throwException) {
        throw KeyNotFoundException(fmt::format("Asset with key '{}' not found in cache, use load before", key));
    }
    return nullptr;
}

// The key is stored as given, so it must already have the form that `CacheKey` returns, or lookups
// will miss it.
void AssetMemoryCacheBase::AddAsset(const std::string& assetKey, AssetPtr asset, const ReferenceInfo& reference) {
    const std::lock_guard lock(_cacheMutex);
    auto& entry = _cachedAssets[assetKey];
    entry.Key = assetKey;
    entry.AddReference(reference);
    // A null asset still adds the reference, but leaves a stored asset in place.
    if (asset) {
        entry.Asset = std::move(asset);
    }
}

Keys AssetMemoryCacheBase::UnloadAssets(const Keys& assetKeys, const ReferenceInfo& reference) {
    const std::lock_guard lock(_cacheMutex);
    for (const auto& key : assetKeys) {
        if (auto* entry = _cachedAssets.Find(Text::ToLower(key))) {
            entry->RemoveReference(reference);
        }
    }
    // This sweeps the whole cache, so the result may name assets that were not passed in. It locks
    // `_cacheMutex` a second time on this thread, so that mutex has to be recursive.
    return UnloadUnusedAssets();
}

Keys AssetMemoryCacheBase::UnloadUnusedAssets() {
    const std::lock_guard lock(_cacheMutex);
    Keys freed;
    // The keys are gathered first, so that the map does not change while the loop walks it.
    for (const auto& [key, entry] : _cachedAssets) {
        if (entry.IsFree()) {
            freed.push_back(key);
        }
    }
    for (const auto& key : freed) {
        _cachedAssets.Remove(key);
    }
    return freed;
}

bool AssetMemoryCacheBase::UnloadAsset(std::string_view assetKey, const std::optional<ReferenceInfo>& reference) {
    const auto key = CacheKey(assetKey);
    const std::lock_guard lock(_cacheMutex);
    auto* entry = _cachedAssets.Find(key);
    if (entry && reference) {
        entry->RemoveReference(*reference);
    }
    // Without a reference the asset goes, whoever uses it. With one, it goes only when no live
    // referrer is left: while A and B hold it, unloading for A gives false, and then for B true.
    return entry && (!reference || entry->IsFree()) && _cachedAssets.Remove(key);
}

void AssetMemoryCacheBase::ReleaseUnmanagedResources() {
    const std::lock_guard lock(_cacheMutex);
    _cachedAssets.Clear();
}

bool AssetMemoryCacheBase::IsRequiredType(const AssetType& type, const AssetPtr& asset) {
    const auto* object = asset.get();
    // The class must match exactly unless the base asset type is asked for, so asking for a class
    // in between finds nothing.
    return object && object->IsAlive() && (*type.Class == *BaseAssetType().Class || *type.Class == typeid(*object));
}

Keys AssetMemoryCacheBase::CachedKeys() const {
    const std::lock_guard lock(_cacheMutex);
    Keys keys;
    for (const auto& entry : _cachedAssets) {
        keys.push_back(entry.first);
    }
    return keys;
}

bool AssetMemoryCache::IsInUse(std::string_view assetKey) const {
    const auto key = CacheKey(assetKey);
    // The locks are read first: a load adds its references before it unlocks, so one of the two is seen.
    if (const std::lock_guard lock(_locksMutex); _assetLocks.contains(key)) {
        return true;
    }
    const std::lock_guard lock(_queueMutex);
    // `_queueMutex` is held across both tests. `Finish` moves a key from the map to the cache
    // under it, so a load that completes now cannot slip between them.
    return _loadingMap.contains(key) || Contains(key);
}

void AssetMemoryCache::LockAssets(const Keys& assetKeys) {
    const std::lock_guard lock(_locksMutex);
    for (const auto& key : assetKeys) {
        // Locks are counted: a key locked twice stays locked until its second unlock.
        ++_assetLocks[key];
    }
}

void AssetMemoryCache::UnlockAssets(const Keys& assetKeys) {
    const std::lock_guard lock(_locksMutex);
    for (const auto& key : assetKeys) {
        if (const auto held = _assetLocks.find(key); held != _assetLocks.end()) {
            if (--held->second == 0) {
                _assetLocks.erase(held);
            }
        } else if (!_isDisposed) {
            // Disposal clears the counts, so a late unlock passes quietly. Before that an unknown
            // key throws, and the keys ahead of it in the list stay unlocked.
            throw KeyNotFoundException(fmt::format("The asset '{}' is not locked.", key));
        }
    }
}

int AssetMemoryCache::ActiveLoadings() const {
    const std::lock_guard lock(_queueMutex);
    return _activeLoadings;
}

std::string AssetMemoryCache::ToString() const {
    const auto keys = CachedKeys();
    return fmt::format("ActiveLoadings: {}; MaxActiveLoadings: {}; Assets in cache {}:\n{}", ActiveLoadings(),
                       MaxActiveLoadings.load(), keys.size(), Text::Join(keys, ", "));
}

void LoadAssetToMemoryRequest::OnProgressChanged(float progress) const {
    Common::InvokeSafe(ProgressChanged, progress);
}

void LoadAssetToMemoryRequest::OnLoadComplete(const ObjectResponse<AssetPtr>& result) const {
    Common::InvokeSafe(LoadComplete, result);
}

void AssetMemoryCache::ReleaseUnmanagedResources() {
    const std::lock_guard lock(_queueMutex);
    // Set before the counts are cleared, because `UnlockAssets` takes a missing count for an error
    // until this is true.
    _isDisposed = true;
    AssetMemoryCacheBase::ReleaseUnmanagedResources();
    _loadingMap.clear();
    _loadingQueue.clear();
    const std::lock_guard locksLock(_locksMutex);
    _assetLocks.clear();
}

void AssetMemoryCache::Load(RequestPtr request, ReferenceInfo reference, OnProgress progress,
                            OnResponseOf<AssetPtr> response) {
    const auto key = request->AssetKey;
    std::unique_lock lock(_queueMutex);
    if (_isDisposed) {
        return;
    }
    AssetPtr cached;
    if (!CheckAssetRequiresLoading(key, key, request->Type, [&](const AssetPtr& asset) { cached = asset; })) {
        AddAsset(key, cached, reference);
        // Unlocked first, so that the response runs without this lock. The reference is already in
        // place by then.
        lock.unlock();
        return response(cached);
    }
    // A key that is already pending is not queued again: the callbacks below join its request, and
    // one load answers them all.
    if (!_loadingMap.contains(key)) {
        EnqueueLoadingRequest(request);
    }
    auto& pending = *_loadingMap.at(key);
    pending.Priority = request->Priority;
    pending.ProgressChanged.Subscribe(std::move(progress)).Detach();
    pending.LoadComplete
        .Subscribe([this, key, reference = std::move(reference),
                    response = std::move(response)](const ObjectResponse<AssetPtr>& result) {
            // Each caller that joined adds its own reference before its response runs. A failed
            // load adds none.
            if (result.Success()) {
                AddAsset(key, result.Object(), reference);
            }
            response(result);
        })
        .Detach();
    ProcessQueue();
}

AssetPtr AssetMemoryCache::LoadNow(RequestPtr request, const ReferenceInfo& reference) {
    const auto key = request->AssetKey;
    const std::lock_guard lock(_queueMutex);
    AssetPtr asset;
    if (CheckAssetRequiresLoading(key, key, request->Type, [&](const AssetPtr& cached) { asset = cached; })) {
        const auto pending = _loadingMap.find(key);
        asset = AssetsLoader().ProcessRequestSync(pending == _loadingMap.end() ? request : pending->second);
    }
    // Not reached when the load throws, so a failure leaves no reference behind.
    AddAsset(key, asset, reference);
    return asset;
}

bool AssetMemoryCache::CheckAssetRequiresLoading(const std::string& assetKey, const std::string& mainKey,
                                                 const AssetType& mainType,
                                                 const std::function<void(const AssetPtr&)>& cached) const {
    const bool isMainAsset = assetKey == mainKey;
    const auto asset = Find(assetKey, isMainAsset ? mainType : BaseAssetType());
    // Only the main asset can require loading. Any other is looked up as the base type and handed
    // to `cached` even when it is null.
    if (isMainAsset && !asset) {
        return true;
    }
    cached(asset);
    return false;
}

void AssetMemoryCache::EnqueueLoadingRequest(RequestPtr request) {
    // The caller holds `_queueMutex`. The map comes first because the next line moves the pointer
    // away.
    _loadingMap.emplace(request->AssetKey, request);
    _loadingQueue.push_back(std::move(request));
    _requireSorting = true;
}

AssetMemoryCache::RequestPtr AssetMemoryCache::DequeueLoadingRequest() {
    const std::lock_guard lock(_queueMutex);
    if (_loadingQueue.empty()) {
        // Under the same lock, so that a request that comes now starts a routine of its own.
        --_activeLoadings;
        return nullptr;
    }
    if (std::exchange(_requireSorting, false)) {
        // Lower values go first, and sorting a list is stable: priorities 5, 1, 5 become 1 and
        // then the two 5s in their earlier order.
        _loadingQueue.sort([](const auto& left, const auto& right) { return left->Priority < right->Priority; });
    }
    auto request = std::move(_loadingQueue.front());
    _loadingQueue.pop_front();
    return request;
}

void AssetMemoryCache::ProcessQueue() {
    // The slot is counted under the lock that `Load` holds, and given back by
    // `DequeueLoadingRequest` once the queue is empty. With a limit of 2, three quick loads start
    // two routines, and the third request waits for one of them.
    if (_activeLoadings < MaxActiveLoadings) {
        ++_activeLoadings;
        Common::CoroutineManager::StartCoroutineInMainThread(
            [self = shared_from_this()] { return LoadQueuedAssetsRoutine(self); });
    }
}

// The pointer is taken by value, so the coroutine's frame keeps the cache alive across each wait.
Task<> AssetMemoryCache::LoadQueuedAssetsRoutine(std::shared_ptr<AssetMemoryCache> cache) {
    while (const auto request = cache->DequeueLoadingRequest()) {
        request->OnProgressChanged(0.0f);
        co_await Engine::NextFrame();
        // Disposal may have come during the wait. The request then ends without a response, and
        // the next dequeue finds an empty queue and ends the routine.
        if (!cache->_isDisposed) {
            cache->Finish(*request, Perform(*request, false));
        }
    }
}

void AssetMemoryCache::ProcessRequest(const RequestPtr&) {
    throw NotImplementedException("A queued asset is loaded by the routines that drain the queue.");
}

AssetPtr AssetMemoryCache::ProcessRequestSync(const RequestPtr& request) {
    const std::lock_guard lock(_queueMutex);
    // Nothing is removed when a routine has already taken the request. That routine will finish it
    // after its wait, so finishing it here as well would answer its waiters twice.
    const bool wasQueued = _loadingQueue.remove(request) > 0;
    const auto result = Perform(*request, true);
    if (wasQueued) {
        Finish(*request, result);
    }
    // Waiters of a queued request have had the failure as a response by now; this caller gets it
    // as an exception.
    if (result.HasErrors()) {
        std::rethrow_exception(result.Error());
    }
    return result.Object();
}

void AssetMemoryCache::Finish(LoadAssetToMemoryRequest& request, const ObjectResponse<AssetPtr>& result) {
    const std::lock_guard lock(_queueMutex);
    // Erased before the callbacks run, so that one which loads the same key again after a failure
    // starts a new request instead of joining this one.
    _loadingMap.erase(request.AssetKey);
    request.OnLoadComplete(result);
}

}  // namespace Korvath::Resources
