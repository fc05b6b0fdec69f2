/*
 * Turns calls for assets and scenes into requests and carries them to an answer. For an asset, the
 * key and the referrer are checked and the memory cache is asked; a hit answers at once, and a
 * miss is queued for `ProcessAssetRequest`. `Deliver` ends a request from the result of a load. A
 * batch is made of such single requests, which share one `Batch` that decides when the caller
 * hears. `RunSceneRequest` skips the queue and runs its request directly.
 */
#include "resources/assets/assets_provider.h"

#include <algorithm>

#include <fmt/core.h>

#include "common/coroutine_manager.h"
#include "platform/main_thread.h"
#include "resources/batch.h"

namespace Korvath::Resources {

// For `UI/Icon` the referrer's reference is released under `UI/Icon` and then under `ui/icon`; a
// key already in lower case takes one pass.
void AssetsProvider::Unload(const std::string& assetKey, const ReferrerPtr& referrer) {
    Unload(assetKey, ReferenceInfo{referrer, assetKey});
    // Most loads file their reference under the lower-case key.
    if (const auto lowered = Text::ToLower(assetKey); lowered != assetKey) {
        Unload(assetKey, ReferenceInfo{referrer, lowered});
    }
}

SceneRequestPtr AssetsProvider::MakeSceneRequest(const std::string& sceneName, OnResponseOf<ScenePtr> response,
                                                 SceneLoadOptions options) const {
    RequireArgument(!sceneName.empty(), "sceneKey");
    // Resolved now, so a later change of `Mode` does not touch a request already made.
    options.Mode = GetRequestLoadMode(options.Mode);
    if (!options.Progress) {
        options.Progress = ProgressDummy;
    }
    return std::make_shared<LoadSceneRequest>(sceneName, std::move(response), std::move(options));
}

ScenePtr AssetsProvider::RunSceneRequest(const std::string& sceneName, Engine::LoadSceneMode sceneMode,
                                         const std::function<void(const LoadSceneRequest&)>& prepare) {
    const auto request =
        MakeSceneRequest(sceneName, [](const auto&) {}, {.SceneMode = sceneMode, .Mode = LoadMode::Offline});
    // Borrows `request` and `prepare`, so it may run only within this call. Holding the shared
    // pointer by value would make the request own itself.
    request->ProcessAction = [&](const auto&) {
        prepare(*request);
        request->CompleteWith(_scenes->LoadScene(*request));
    };
    try {
        request->ProcessRequest();
    } catch (...) {
        // Ends the request before the exception goes on to the caller, so those who follow the
        // request learn of the failure too.
        request->Complete(std::current_exception());
        throw;
    }
    return request->Resource();
}

void AssetsProvider::Respond(std::string_view kind, std::string_view key, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        Engine::Log::Error(fmt::format("Error in response handler for requested {} '{}' : {}\n{}", kind, key,
                                       error.what(), Describe(std::current_exception())));
    }
}

void AssetsProvider::AddRequest(std::shared_ptr<ResourceRequest> request) {
    // The worker hands work to the runner, but cannot make it.
    if (MainThread::IsCurrent()) {
        Common::CoroutineManager::Initialize();
    }
    System().AddRequest(std::move(request));
}

AssetRequestPtr CachingAssetsProvider::RequestAsset(const AssetType& type, const std::string& assetKey,
                                                    const ReferrerPtr& referrer, OnResponseOf<AssetPtr> response,
                                                    const AssetLoadOptions& options) {
    const auto key = CheckAssetKey(assetKey);
    auto guarded = [key, response = std::move(response)](const ObjectResponse<AssetPtr>& result) {
        Respond("asset", key, [&] { response(result); });
    };
    const auto request = std::make_shared<LoadAssetRequest>(
        type, key, ReferenceFor(referrer, key, options.ForceReferenceInfo), std::move(guarded),
        options.Progress ? options.Progress : ProgressDummy, options.Priority, GetRequestLoadMode(options.Mode));
    // An asset cached as another type is not found here and goes to the queue. On a hit the
    // reference goes in before the handler runs, so the handler gets an asset that is already held
    // and may release it at once.
    if (const auto cached = _cache->Find(key, type)) {
        HoldCached(key, cached, request->Reference);
        request->CompleteWith(cached);
        return request;
    }
    return Queue(request, [this](const AssetRequestPtr& started) { ProcessAssetRequest(started); });
}

AssetRequests CachingAssetsProvider::RequestAssets(const AssetType& type, const Keys& assetKeys,
                                                   const ReferrerPtr& referrer, OnResponse response,
                                                   const AssetLoadOptions& options) {
    // Both checks come before the first request, since a bad key or a dead referrer found in the
    // loop would throw with earlier loads already started.
    CheckAssetKeys(assetKeys);
    (void)ReferenceFor(referrer, {}, options.ForceReferenceInfo);
    const auto requests = std::make_shared<std::vector<AssetRequestPtr>>();
    // Without keys no request would ever call back, so the answer is given here and the loop adds
    // nothing.
    if (assetKeys.empty()) {
        Common::InvokeSafe(response, SimpleResponse());
    }
    const auto batch = std::make_shared<Batch>(assetKeys.size(), options.Progress);
    auto single = options;
    for (std::size_t i = 0; i < assetKeys.size(); ++i) {
        single.Progress = [batch, i](float fraction) { batch->Report(i, fraction); };
        // The caller is answered when `Finish` hands back a list: an empty one means success. If
        // only `b` of `a`, `b` and `c` fails, the error reads "Failed to load assets: b".
        const auto answer = [batch, response, key = assetKeys[i]](const ObjectResponse<AssetPtr>& result) {
            if (const auto failed = batch->Finish(result.Success() ? std::nullopt : std::optional(key))) {
                response(failed->empty() ? nullptr : Failure("Failed to load assets: " + Text::Join(*failed, ", ")));
            }
        };
        requests->push_back(RequestAsset(type, assetKeys[i], referrer, answer, single));
    }
    return requests;
}

AssetPtr CachingAssetsProvider::TakeAsset(const AssetType& type, const std::string& assetKey,
                                          const ReferrerPtr& referrer) {
    // An empty or unknown key already throws inside `IsInMemory`, so this error means a known key
    // that is not loaded.
    if (!IsInMemory(assetKey)) {
        throw Exception(fmt::format("Asset '{}' is not in memory", assetKey));
    }
    return LoadAssetRequest::CastAsset(type, assetKey, _cache->GetAsset(assetKey, {referrer, ""}, true));
}

bool CachingAssetsProvider::IsInMemory(const std::string& assetKey) const {
    return _cache->Contains(CheckAssetKey(assetKey));
}

std::string CachingAssetsProvider::CheckAssetKey(const std::string& assetKey) const {
    CheckManifest();
    RequireArgument(!assetKey.empty(), "assetKey");
    auto key = Text::ToLower(assetKey);
    return HasAsset(key) ? key : throw KeyNotFoundException("assetKey");
}

// Gathers all the bad keys before throwing, spelled as the caller gave them. With two unknown keys
// among three, the message starts with "2 of 3". An empty key counts as missing.
void CachingAssetsProvider::CheckAssetKeys(const Keys& assetKeys) const {
    CheckManifest();
    Keys missing;
    std::ranges::copy_if(assetKeys, std::back_inserter(missing),
                         [this](const auto& key) { return key.empty() || !HasAsset(Text::ToLower(key)); });
    if (!missing.empty()) {
        throw Exception(fmt::format("{} of {} requested assets not found in manifest:\n{}", missing.size(),
                                    assetKeys.size(), Text::Join(missing, ",")));
    }
}

void CachingAssetsProvider::ThrowNotInitialized(std::string_view provider) {
    throw Exception(fmt::format("{} is not initialized, use Initialize method before", provider));
}

// The check falls on the reference that will be used: when one is forced, `referrer` is ignored
// and may be null.
ReferenceInfo CachingAssetsProvider::ReferenceFor(const ReferrerPtr& referrer, const std::string& requestKey,
                                                  const std::optional<ReferenceInfo>& forced) {
    auto reference = forced.value_or(ReferenceInfo{referrer, requestKey});
    RequireArgument(reference.Referrer && !reference.Referrer->IsDisposed(), "referrer");
    return reference;
}

void CachingAssetsProvider::Deliver(const AssetRequestPtr& request, const ObjectResponse<AssetPtr>& result) {
    if (result.HasErrors()) {
        return request->Complete(result.Error());
    }
    // The lambda shares ownership of the request and the asset, so both last until it runs. The
    // type check in `CompleteWith` also happens there, so a load that succeeded can still end in
    // an error.
    Common::CoroutineManager::Dispatch([request, asset = result.Object()] { request->CompleteWith(asset); });
}

}  // namespace Korvath::Resources
