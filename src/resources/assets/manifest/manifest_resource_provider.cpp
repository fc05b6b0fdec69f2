/*
 * Serves assets, bundles and scenes out of a manifest, which Initialize must set before anything
 * can be looked up. An asset load is planned and its names are locked, its bundles are loaded, the
 * asset is taken from them, and the locks are released once the asset is held. That path records
 * which bundle needs which, and UnloadUnusedBundles later reads those records together with the
 * cache's holds to decide what may go. A scene load chains smaller requests: the old scene's
 * unshared assets are let go, the new scene's assets are loaded and held, the shared ones are
 * handed over, and then the scene's bundle is loaded and the scene opened. _unloadingMutex keeps
 * planning and unloading apart, and _relatedMutex guards the relations between bundles.
 */
#include "resources/assets/manifest/manifest_resource_provider.h"

#include <algorithm>

#include <fmt/core.h>

#include "common/coroutine_manager.h"
#include "resources/batch.h"

namespace Korvath::Resources {
namespace {

using Common::CoroutineManager;
using Engine::LoadSceneMode;

// Shares of a request's progress.
constexpr float AssetBundlesShare = 0.5f;
// The three scene shares add up to 1: assets fill 0 to 0.5, the scene's bundle 0.5 to 0.7 and the
// opening 0.7 to 1. Changing one means changing another, or the bands no longer end at 1.
constexpr float SceneAssetsShare = 0.5f;
constexpr float SceneBundleShare = 0.2f;
constexpr float SceneOpeningShare = 0.3f;

Keys NamesOf(const AssetList& assets) {
    Keys names;
    std::ranges::transform(assets, std::back_inserter(names), &AssetInfo::Name);
    return names;
}

Keys Lowered(Keys keys) {
    std::ranges::transform(keys, keys.begin(), Text::ToLower);
    return keys;
}

// Lists each bundle once, in the order in which the names first lead to it: names a, b, c in
// bundles X, Y, X give X, Y. The order matters, because FillRelatedBundles takes the first bundle
// of a plan as the main asset's.
BundleList BundlesOf(const ResourceSystemManifest& manifest, const Keys& names) {
    BundleList bundles;
    std::unordered_set<BundleInfoPtr> seen;
    for (const auto& name : names) {
        if (auto bundle = manifest.GetBundleByAssetName(name); seen.insert(bundle).second) {
            bundles.push_back(std::move(bundle));
        }
    }
    return bundles;
}

// One reference for a whole scene, keyed by the scene's name and not by the single assets, so that
// they can all be released together under it.
ReferenceInfo ReferenceOf(const LoadSceneRequest& request) {
    return {request.Referrer, request.SceneName};
}

}  // namespace

ManifestResourceProvider::ManifestResourceProvider(std::shared_ptr<IFileLoader> fileLoader,
                                                   std::shared_ptr<IFileCache> fileCache,
                                                   std::shared_ptr<IFileCacheFileInfoProvider> fileInfoProvider,
                                                   ManifestProviderOptions options)
    : CachingAssetsProvider(std::make_shared<BundlesAssetMemoryCache>(options.MaxAssetsLoadingsCount)),
      AutoUnloadUnusedBundles(options.AutoUnloadUnusedBundles),
      ForceSyncBundlesLoad(options.ForceSyncBundlesLoad),
      _resourceLoader(std::move(fileLoader), std::move(fileCache), std::move(fileInfoProvider)) {
    // Mode is inherited, so it can't be set in the initializer list above.
    Mode = options.Mode;
}

void ManifestResourceProvider::Initialize(std::shared_ptr<const ResourceSystemManifest> manifest) {
    // Built before the locks are taken and before any member changes, so a manifest that makes
    // this throw leaves the previous one in place.
    auto sceneBundles = InitializeSceneBundlesList(*manifest);
    const std::scoped_lock lock(_unloadingMutex, _relatedMutex);
    _manifest = std::move(manifest);
    _sceneBundles = std::move(sceneBundles);
    // The relations were recorded by bundle name for the previous manifest and say nothing about
    // the new one. Loads already under way keep their own manifest in their LoadPlan.
    _relatedBundlesInMemory.clear();
}

ManifestResourceProvider::SceneBundles ManifestResourceProvider::InitializeSceneBundlesList(
    const ResourceSystemManifest& manifest) {
    SceneBundles sceneBundles;
    for (const auto& [key, scene] : manifest.SceneInfos) {
        sceneBundles[manifest.GetBundleByAssetName(key)->Name].push_back(key);
    }
    return sceneBundles;
}

const ResourceSystemManifest& ManifestResourceProvider::Manifest() const {
    if (!_manifest) {
        ThrowNotInitialized(TypeName);
    }
    return *_manifest;
}

std::string ManifestResourceProvider::ToString() const {
    return fmt::format("BundlesAssetMemoryCache: {}\nResourceLoader: {}\nBundleLoader: {}\n", Cache().ToString(),
                       _resourceLoader.ToString(), _bundleLoader.ToString());
}

void ManifestResourceProvider::Dispose() {
    CachingAssetsProvider::Dispose();
    _bundleLoader.Dispose();
}

// Loading

AssetPtr ManifestResourceProvider::ReadAsset(const AssetType& type, const std::string& assetKey,
                                             const ReferrerPtr& referrer,
                                             const std::optional<ReferenceInfo>& forceReferenceInfo) {
    const auto key = CheckAssetKey(assetKey);
    const auto reference = ReferenceFor(referrer, key, forceReferenceInfo);
    // A hit is held under the caller's reference and returned before anything is planned, locked
    // or loaded.
    if (auto cached = Cache().Find(key, type)) {
        HoldCached(key, cached, reference);
        return cached;
    }
    const auto plan = PlanAndLock(key);
    // Runs after LoadAssets has been given the reference, and also when a step below throws. Names
    // left locked would keep their bundles from being unloaded.
    const ScopeExit unlock([&] { Cache().UnlockAssets(plan.Names); });
    const auto assets = GetAssetBundleMap(plan, _bundleLoader.GetBundles(plan.Bundles));
    return LoadAssetRequest::CastAsset(type, key, Cache().LoadAssets(type, key, assets, reference));
}

std::shared_ptr<LoadBundlesRequest> ManifestResourceProvider::LoadBundles(BundleList bundles, OnResponse response,
                                                                          BundleLoadOptions options) {
    RequireArgument(!bundles.empty(), "bundleInfos");
    options.Mode = GetRequestLoadMode(options.Mode);
    // The names are joined now because the bundles are moved into the request further down, so
    // this statement must stay ahead of Queue.
    auto deliver = [names = Text::Join(bundles, ", ", &BundleInfo::Name),
                    response = std::move(response)](const SimpleResponse& result) {
        // The inner lambda runs later on the main thread, after `result` may have gone, so it
        // captures everything by value.
        CoroutineManager::Dispatch([=] { Respond("bundles", names, [&] { response(result); }); });
    };
    return Queue(std::make_shared<LoadBundlesRequest>(std::move(bundles), std::move(deliver), std::move(options)),
                 [this](const std::shared_ptr<LoadBundlesRequest>& request) {
                     const auto& wanted = request->BundleInfos;
                     // Takes the plain SimpleResponse, which lets one callback serve both
                     // branches. The loaded map is not passed on, since the request reports only
                     // success or an error. Capturing the request keeps it alive until the loader
                     // answers.
                     const auto complete = [request](const SimpleResponse& done) { request->Complete(done.Error()); };
                     if (request->LoadToMemory) {
                         LoadBundlesInternal(wanted, request->Mode, request->Progress(), complete);
                     } else {
                         _resourceLoader.DownloadContents({wanted.begin(), wanted.end()}, request->Mode,
                                                          request->Progress(), complete);
                     }
                 });
}

std::shared_ptr<LoadBundlesRequest> ManifestResourceProvider::PreLoadAssets(const Keys& assetKeys, OnResponse response,
                                                                            OnProgress progress,
                                                                            RequestPriority priority) {
    CheckAssetKeys(assetKeys);
    // Walk adds all that the keys need, and BundlesOf reduces the result to distinct bundles.
    // LoadToMemory keeps its default of false, so LoadBundles takes the download branch and
    // nothing is brought into memory.
    return LoadBundles(BundlesOf(Manifest(), NamesOf(Manifest().Walk(Lowered(assetKeys)))), std::move(response),
                       {.Progress = std::move(progress), .Priority = priority, .Mode = LoadMode::Online});
}

bool ManifestResourceProvider::IsInCache(const BundleInfo& bundle) const {
    return _resourceLoader.FileCache().Contains(_resourceLoader.FileCacheFileInfoProvider().GetFileInfo(bundle));
}

BundleList ManifestResourceProvider::GetUncachedBundleInfos() const {
    BundleList uncached;
    for (const auto& [key, bundle] : Manifest().BundleInfos) {
        if (!IsInCache(*bundle)) {
            uncached.push_back(bundle);
        }
    }
    return uncached;
}

bool ManifestResourceProvider::HasAsset(const std::string& lowerCaseKey) const {
    return Manifest().AssetInfos.Contains(lowerCaseKey);
}

void ManifestResourceProvider::ProcessAssetRequest(const AssetRequestPtr& request) {
    const auto plan = std::make_shared<const LoadPlan>(PlanAndLock(request->AssetKey));
    // Holds the cache itself and not the provider, so the names can still be unlocked when a
    // failure arrives after the provider has gone.
    const auto finish = [cache = Cache().shared_from_this(), plan, request](const ObjectResponse<AssetPtr>& result) {
        cache->UnlockAssets(plan->Names);
        Deliver(request, result);
    };
    // A failure may come on the file loader's thread, which must never become the provider's last owner.
    const auto loadAsset = [weak = weak_from_this(), plan, request, finish](const ObjectResponse<BundleMap>& bundles) {
        if (bundles.HasErrors()) {
            finish(bundles.Error());
        } else if (const auto self = weak.lock()) {
            // Uses the manifest in the plan, not the current one, so a call to Initialize between
            // the two stages can't mix names from two manifests. The bundles filled progress up to
            // 0.5, and the asset fills the rest.
            self->Cache().LoadAssets(
                request->Type, request->AssetKey, self->GetAssetBundleMap(*plan, bundles.Object()), request->Reference,
                ProgressBand(*request, AssetBundlesShare, 1 - AssetBundlesShare), finish, request->Priority());
        }
    };
    try {
        LoadBundlesInternal(plan->Bundles, request->Mode, ProgressBand(*request, 0, AssetBundlesShare), loadAsset);
    } catch (...) {
        // Without this, a throw while the load is being started would leave the plan's names
        // locked and the request unanswered.
        finish(std::current_exception());
    }
}

ManifestResourceProvider::LoadPlan ManifestResourceProvider::PlanAndLock(const std::string& assetKey) {
    // Initialize swaps the manifest under this same mutex, so the names, the bundles and the
    // manifest in the returned plan belong together.
    const std::lock_guard lock(_unloadingMutex);
    auto names = NamesOf(Manifest().GetAssetWithDependencies(assetKey));
    auto bundles = BundlesOf(Manifest(), names);
    // Comes after both lookups: if either throws, nothing has been locked yet and the caller has
    // nothing to undo.
    Cache().LockAssets(names);
    return {_manifest, std::move(names), std::move(bundles)};
}

void ManifestResourceProvider::LoadBundlesInternal(const BundleList& bundles, LoadMode mode, OnProgress progress,
                                                   OnResponseOf<BundleMap> response) {
    if (!ForceSyncBundlesLoad) {
        return _bundleLoader.LoadBundles(bundles, mode, std::move(progress), std::move(response));
    }
    // The forced synchronous way runs later on the main thread, so the arguments are copied. It
    // reports no progress unless it falls back to the asynchronous loader.
    CoroutineManager::Dispatch([=, weak = weak_from_this()] {
        if (const auto self = weak.lock()) {
            BundleMap loaded;
            try {
                loaded = self->_bundleLoader.GetBundles(bundles);
            } catch (const Exception&) {
                return self->_bundleLoader.LoadBundles(bundles, mode, progress, response);
            }
            // Stays outside the try block. An Exception thrown by the callback itself would
            // otherwise be taken for a failed load, and the fallback would answer a second time.
            response(std::move(loaded));
        }
    });
}

BundlesAssetMemoryCache::AssetBundles ManifestResourceProvider::GetAssetBundleMap(const LoadPlan& plan,
                                                                                  const BundleMap& bundles) {
    BundlesAssetMemoryCache::AssetBundles assets;
    for (const auto& name : plan.Names) {
        assets.Set(name, bundles.At(plan.Manifest->GetBundleByAssetName(name)->Name));
    }
    // ReadAsset and ProcessAssetRequest both come through here once their bundles are in memory,
    // which makes it the one place where relations need recording. It follows the loop, so a
    // lookup that throws there records nothing.
    FillRelatedBundles(plan);
    return assets;
}

BundlesAssetMemoryCache& ManifestResourceProvider::Cache() const {
    // The cast holds because the constructor hands the base class a BundlesAssetMemoryCache.
    return static_cast<BundlesAssetMemoryCache&>(MemoryCache());
}

// Unloading

void ManifestResourceProvider::Unload(const Keys& assetKeys, const ReferenceInfo& reference) {
    // Must come first: UnloadUnusedBundles asks the cache what is in use, and would still find
    // these assets held.
    Cache().UnloadAssets(assetKeys, reference);
    UnloadUnusedBundles();
}

void ManifestResourceProvider::UnloadWithDependencies(const std::string& assetKey, const ReferrerPtr& referrer) {
    // The key is the main asset's, and its dependencies are released under that key too, not under
    // their own.
    UnloadWithDependencies(assetKey, ReferenceInfo{referrer, Text::ToLower(assetKey)});
}

void ManifestResourceProvider::UnloadWithDependencies(const std::string& assetKey, const ReferenceInfo& reference) {
    Unload(NamesOf(Manifest().GetAssetWithDependencies(Text::ToLower(assetKey))), reference);
}

void ManifestResourceProvider::UnloadUnused() {
    Cache().UnloadUnusedAssets();
    UnloadUnusedBundles();
}

void ManifestResourceProvider::UnloadBundles(BundleList bundles, bool unloadUsedBundles) {
    const std::lock_guard lock(_unloadingMutex);
    // Looks only at the bundles' own assets and not at the recorded relations. A bundle that
    // another loaded bundle needs is therefore unloaded here if none of its own assets is in use.
    std::erase_if(bundles, [&](const auto& bundle) { return !unloadUsedBundles && IsInUse(*bundle); });
    _bundleLoader.UnloadBundles(bundles);
}

/// A bundle is related to the one that led to it and to the main asset's. Those in between block it through these.
void ManifestResourceProvider::FillRelatedBundles(const LoadPlan& plan) {
    const auto& manifest = *plan.Manifest;
    const std::lock_guard lock(_relatedMutex);
    manifest.Walk({plan.Names.front()}, [&](const AssetInfo& asset, const AssetInfo* neededBy) {
        if (!neededBy) {
            return;
        }
        const auto needed = manifest.GetBundleByAssetName(asset.Name);
        // Say the main asset a is in bundle A and needs b in B, which needs c in C. B is then
        // related to A, and C to both B and A. An asset in the same bundle as its user relates the
        // bundle to itself, which is harmless: a candidate for unloading is not in the staying
        // set, so it can't keep itself.
        for (const auto& user : {manifest.GetBundleByAssetName(neededBy->Name), plan.Bundles.front()}) {
            if (_relatedBundlesInMemory[needed->Name].insert(user->Name).second && user->Name.empty()) {
                // Reported once for each such relation, because insert succeeds only the first
                // time. UnloadUnusedBundles counts the empty name as staying, so the needed bundle
                // is kept by every later pass until Initialize clears the relations.
                Engine::Log::Error(
                    fmt::format("[Qorin.ResourceSystem] ManifestResourceProvider: adding empty bundle "
                                "name as related bundle for '{}'",
                                needed->Name));
            }
        }
    });
}

// Splits the loaded bundles into those that must stay and candidates, moves candidates back for as
// long as something that stays needs them, and unloads the rest. The unloading mutex is held
// throughout, so no load can lock its assets between the test and the unloading.
void ManifestResourceProvider::UnloadUnusedBundles() {
    if (!AutoUnloadUnusedBundles) {
        return;
    }
    const std::lock_guard unloading(_unloadingMutex);
    std::vector<std::pair<BundleInfoPtr, std::vector<ScenePtr>>> candidates;
    // A bundle without a name can never be told to be gone.
    std::unordered_set<std::string> staying{""};
    for (const auto& bundle : _bundleLoader.LoadedBundles()) {
        // An empty list of scenes still makes the bundle a candidate. Only a missing value means
        // that it stays.
        if (auto scenes = TestCandidate(*bundle)) {
            candidates.emplace_back(bundle, std::move(*scenes));
        } else {
            staying.insert(bundle->Name);
        }
    }
    if (candidates.empty()) {
        return;
    }

    std::unique_lock related(_relatedMutex);
    const auto stays = [&](const std::string& name) { return staying.contains(name); };
    // Suppose A stays, B is needed by A, C is needed by B, and C is tested first. The first pass
    // lets C through but keeps B, the second finds B staying and keeps C, and the third removes
    // nothing and ends the loop.
    const auto keepIfNeeded = [&](const auto& candidate) {
        const auto& name = candidate.first->Name;
        // The index operator adds an empty set for a bundle with no recorded users, which then
        // counts as not needed. This is a write, so it needs the related mutex as well.
        const bool isNeeded = std::ranges::any_of(_relatedBundlesInMemory[name], stays);
        if (isNeeded) {
            staying.insert(name);
        }
        return isNeeded;
    };
    // Each that stays may keep others in turn.
    while (std::erase_if(candidates, keepIfNeeded) > 0) {
    }
    // Drops the users that don't stay, so that they can't block a bundle if one of the same name
    // is loaded again. For a bundle that is about to go this leaves an empty set, since none of
    // its users stays.
    for (auto& [name, users] : _relatedBundlesInMemory) {
        std::erase_if(users, std::not_fn(stays));
    }
    // The relations are settled by now, so their mutex is not held during the calls into the
    // scenes and the bundle loader. The unloading mutex still is.
    related.unlock();

    // The scenes of all candidates go before the first bundle does, because a scene may use assets
    // from a different candidate's bundle.
    for (const auto& [bundle, scenes] : candidates) {
        for (const auto& scene : scenes) {
            Scenes().UnloadScene(scene);
        }
    }
    for (const auto& [bundle, scenes] : candidates) {
        _bundleLoader.UnloadBundle(*bundle);
    }
}

bool ManifestResourceProvider::IsInUse(const BundleInfo& bundle) const {
    // A bundle that lists no assets counts as not in use.
    return std::ranges::any_of(bundle.AssetInfos, [this](const auto& name) { return Cache().IsInUse(name); });
}

std::optional<std::vector<ScenePtr>> ManifestResourceProvider::TestCandidate(const BundleInfo& bundle) const {
    std::vector<ScenePtr> released;
    const auto sceneKeys = _sceneBundles.find(bundle.Name);
    if (sceneKeys == _sceneBundles.end()) {
        // A bundle without scenes is judged by its assets alone, and goes with an empty list of
        // scenes.
        return IsInUse(bundle) ? std::nullopt : std::optional(released);
    }
    const auto& loaded = Scenes().LoadedScenes();
    for (const auto& key : sceneKeys->second) {
        const auto scene = std::ranges::find_if(
            loaded, [&](const auto& known) { return Text::EqualsIgnoreCase(known->SceneName, key); });
        if (scene != loaded.end()) {
            // One scene whose referrer is still alive is enough to keep the whole bundle, whatever
            // was gathered from its other scenes.
            if (!(*scene)->SceneReferrer->IsDisposed()) {
                return std::nullopt;
            }
            released.push_back(*scene);
        }
    }
    // When none of the bundle's scenes is loaded, it stays. LoadSceneBundle brings a scene's
    // bundle into memory before the scene is opened, and a pass in between must not take it away.
    return released.empty() ? std::nullopt : std::optional(released);
}

// Scenes

SceneRequestPtr ManifestResourceProvider::LoadScene(const std::string& sceneKey, OnResponseOf<ScenePtr> response,
                                                    SceneLoadOptions options) {
    // An empty or unknown key throws to the caller here, before anything is queued.
    const auto& name = FindScene(sceneKey).Name;
    return Queue(
        MakeSceneRequest(name, std::move(response), std::move(options)), [this](const SceneRequestPtr& request) {
            // Its assets and its bundle are requests of their own, which must never wait for the place it holds.
            System().ReleaseSlot(request);
            // Binding an empty, successful response makes the first stage run like any later one,
            // so a throw inside LoadSceneAssets completes the request with that error.
            CoroutineManager::Dispatch(
                std::bind_front(SceneStep(request, [=, this] { LoadSceneAssets(request); }), SimpleResponse()));
        });
}

ScenePtr ManifestResourceProvider::LoadScene(const std::string& sceneKey, LoadSceneMode sceneMode) {
    const auto scene = FindScene(sceneKey);
    return RunSceneRequest(scene.Name, sceneMode, [&](const LoadSceneRequest& request) {
        // Follows the same order as LoadSceneAssets and LoadSceneBundle, but each load finishes
        // before the next line. Dependencies are loaded under the scene's reference, so they can
        // be released with the scene.
        const auto handover = PrepareSceneBundles(request);
        for (const auto& name : scene.Dependencies) {
            LoadAsset<Engine::Asset>(name, request.Referrer, ReferenceOf(request));
        }
        HoldSceneAssets(request);
        FinishHandover(handover);
        _bundleLoader.GetBundles({Manifest().GetBundleByAssetName(request.SceneKey)});
    });
}

void ManifestResourceProvider::UnloadScene(ScenePtr scene) {
    UnloadSceneNow(std::move(scene));
}

void ManifestResourceProvider::UnloadSceneNow(ScenePtr scene) {
    if (scene) {
        // Must come before the scene is unloaded: TryUnloadSceneBundle counts the loaded scenes
        // and expects to find this one among them. UnloadSceneAsync keeps the same order.
        TryUnloadSceneBundle(*scene);
        Scenes().UnloadScene(std::move(scene));
    }
}

void ManifestResourceProvider::UnloadSceneAsync(ScenePtr scene, OnResponse response) {
    if (scene) {
        TryUnloadSceneBundle(*scene);
        Scenes().UnloadSceneAsync(std::move(scene), std::move(response));
    }
}

const SceneInfo& ManifestResourceProvider::FindScene(const std::string& sceneKey) const {
    RequireArgument(!sceneKey.empty(), "sceneKey");
    const auto* scene = Manifest().SceneInfos.Find(Text::ToLower(sceneKey));
    // With a throw as its other operand, the conditional stays an lvalue, so the returned
    // reference points into the manifest and not to a temporary.
    return scene ? *scene : throw KeyNotFoundException("sceneKey");
}

OnResponse ManifestResourceProvider::SceneStep(const SceneRequestPtr& request, std::function<void()> step) {
    // The steps capture a raw `this`, which is valid because the provider is locked for as long as
    // the step runs. Owning it only weakly keeps a pending callback from prolonging its life.
    return [weak = weak_from_this(), request, step = std::move(step)](const SimpleResponse& previous) {
        if (previous.HasErrors()) {
            return request->Complete(previous.Error());
        }
        try {
            if (const auto self = weak.lock()) {
                step();
            }
        } catch (...) {
            request->Complete(std::current_exception());
        }
    };
}

void ManifestResourceProvider::LoadSceneAssets(const SceneRequestPtr& request) {
    // The capture calls PrepareSceneBundles at once, while the lambda is being built, so the old
    // scene's unshared assets are released before LoadAssets starts. What the lambda's body does
    // waits until the new assets are loaded.
    const auto next = SceneStep(request, [this, request, handover = PrepareSceneBundles(*request)] {
        HoldSceneAssets(*request);
        FinishHandover(handover);
        LoadSceneBundle(request);
    });
    LoadAssets<Engine::Asset>(FindScene(request->SceneKey).Dependencies, request->Referrer, next,
                              {.Progress = ProgressBand(*request, 0, SceneAssetsShare),
                               .Priority = RequestPriority::Critical,
                               .ForceReferenceInfo = ReferenceOf(*request)});
}

void ManifestResourceProvider::LoadSceneBundle(const SceneRequestPtr& request) {
    // The scene is opened from this callback because its bundle must be in memory by then, which
    // is also why LoadToMemory is set below.
    const auto next = SceneStep(request, [this, request] {
        Scenes().LoadScene(request, ProgressBand(*request, SceneAssetsShare + SceneBundleShare, SceneOpeningShare));
    });
    LoadBundles({Manifest().GetBundleByAssetName(request->SceneKey)}, next,
                {.Progress = ProgressBand(*request, SceneAssetsShare, SceneBundleShare),
                 .LoadToMemory = true,
                 .Priority = RequestPriority::Critical});
}

std::optional<ManifestResourceProvider::Handover> ManifestResourceProvider::PrepareSceneBundles(
    const LoadSceneRequest& request) {
    // A scene that is added to the others replaces nothing, so there is nothing to release or hand
    // over.
    if (request.SceneMode != LoadSceneMode::Single) {
        return std::nullopt;
    }
    const auto previous = Scenes().CurrentScene();
    const auto previousKey = previous ? Text::ToLower(previous->SceneName) : "";
    // A copy, so that unloading these scenes one by one can't disturb the loop over them. The
    // current scene is left out because its assets are split up separately below.
    auto others = Scenes().LoadedScenes();
    std::erase(others, previous);

    std::optional<Handover> handover;
    // There is no handover without a current scene, or when the manifest doesn't know it.
    if (const auto* previousInfo = previous ? Manifest().SceneInfos.Find(previousKey) : nullptr) {
        const auto needed = Manifest().GetSceneDependencies(FindScene(request.SceneKey));
        const std::unordered_set<const AssetInfo*> isNeeded(needed.begin(), needed.end());
        handover = {{}, previous->GetReferenceInfo()};
        Keys released;
        // If the old scene needs a, b and c and the new one b and d, then a and c are released
        // right away, while b goes into CrossAssets and stays held under the old reference until
        // FinishHandover.
        for (const auto* asset : Manifest().GetSceneDependencies(*previousInfo)) {
            (isNeeded.contains(asset) ? handover->CrossAssets : released).push_back(asset->Name);
        }
        Unload(released, handover->PreviousReference);
    }
    for (const auto& scene : others) {
        UnloadSceneNow(scene);
    }
    // Loading the same scene again keeps its bundle, which is needed again at once.
    if (handover && previousKey != request.SceneKey) {
        UnloadSceneBundle(previousKey);
    }
    return handover;
}

void ManifestResourceProvider::HoldSceneAssets(const LoadSceneRequest& request) {
    const auto reference = ReferenceOf(request);
    for (const auto* asset : Manifest().GetSceneDependencies(FindScene(request.SceneKey))) {
        // Called for the hold it places under the scene's reference; the asset itself is not
        // needed here.
        std::ignore = Cache().GetAsset(asset->Name, reference, false);
    }
}

void ManifestResourceProvider::FinishHandover(const std::optional<Handover>& handover) {
    if (handover) {
        // Safe only after HoldSceneAssets: until then the old scene's reference may be the last
        // hold on a shared asset, and releasing it could unload what the new scene needs.
        Unload(handover->CrossAssets, handover->PreviousReference);
    }
}

void ManifestResourceProvider::TryUnloadSceneBundle(const LoadedScene& scene) {
    const auto key = Text::ToLower(scene.SceneName);
    const auto& info = Manifest().SceneInfos.At(key);
    const auto reference = scene.GetReferenceInfo();
    // The scene counts itself, so 1 means that it is the last under this reference. Of two scenes
    // with equal references, the first to go finds 2 and leaves the assets alone, and the second
    // finds 1 and releases them.
    if (std::ranges::count(Scenes().LoadedScenes(), reference, &LoadedScene::GetReferenceInfo) == 1) {
        // The assets are released first, since UnloadSceneBundle spares a bundle that still has
        // one in use.
        Unload(NamesOf(Manifest().GetSceneDependencies(info)), reference);
        UnloadSceneBundle(key);
    }
}

void ManifestResourceProvider::UnloadSceneBundle(const std::string& sceneKey) {
    UnloadBundles({Manifest().GetBundleByAssetName(sceneKey)});
}

namespace ManifestResourceProviderExtensions {

std::shared_ptr<LoadBundlesRequest> LoadBundles(const ResourceSystem& system, BundleList bundles, OnResponse response,
                                                BundleLoadOptions options) {
    return ManifestProvider(system).LoadBundles(std::move(bundles), std::move(response), std::move(options));
}

std::shared_ptr<LoadBundlesRequest> PreLoadAssets(const ResourceSystem& system, const Keys& assetKeys,
                                                  OnResponse response, OnProgress progress, RequestPriority priority) {
    return ManifestProvider(system).PreLoadAssets(assetKeys, std::move(response), std::move(progress), priority);
}

SceneRequestPtr LoadScene(const ResourceSystem& system, const std::string& sceneKey, OnResponseOf<ScenePtr> response,
                          SceneLoadOptions options) {
    return ManifestProvider(system).LoadScene(sceneKey, std::move(response), std::move(options));
}

void Unload(const ResourceSystem& system, const std::string& assetKey, const ReferrerPtr& referrer) {
    // This and the next overload reach the single-key Unload of AssetsProvider. The class's own
    // override for several keys would hide it without the using declaration in the class.
    ManifestProvider(system).Unload(assetKey, referrer);
}

void Unload(const ResourceSystem& system, const std::string& assetKey, const ReferenceInfo& reference) {
    ManifestProvider(system).Unload(assetKey, reference);
}

void Unload(const ResourceSystem& system, const Keys& assetKeys, const ReferenceInfo& reference) {
    ManifestProvider(system).Unload(assetKeys, reference);
}

void UnloadWithDependencies(const ResourceSystem& system, const std::string& assetKey, const ReferrerPtr& referrer) {
    ManifestProvider(system).UnloadWithDependencies(assetKey, referrer);
}

void UnloadWithDependencies(const ResourceSystem& system, const std::string& assetKey, const ReferenceInfo& reference) {
    ManifestProvider(system).UnloadWithDependencies(assetKey, reference);
}

void UnloadUnused(const ResourceSystem& system) {
    ManifestProvider(system).UnloadUnused();
}

// This and the next function are given the provider itself, so they do no lookup through the
// system that could throw.
bool IsInCache(const ManifestResourceProvider& provider, const BundleInfo& bundle) {
    return provider.IsInCache(bundle);
}

BundleList GetUncachedBundleInfos(const ManifestResourceProvider& provider) {
    return provider.GetUncachedBundleInfos();
}

}  // namespace ManifestResourceProviderExtensions
}  // namespace Korvath::Resources
