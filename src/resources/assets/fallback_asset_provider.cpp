/*
 * Loads and lookups go to the main provider first, and to the default one when the main one throws
 * or comes back empty. The asynchronous calls share WithFallback, which puts the default
 * provider's request inside the object that the caller already holds, so that a change of provider
 * needs no new handle. The blocking calls use Quietly to turn an exception into an empty result,
 * which then selects the default provider. Unloading and the change of system reach both
 * providers, since either may have served an asset.
 */
#include "resources/assets/fallback_asset_provider.h"

#include "platform/main_thread.h"

namespace Korvath::Resources {
namespace {

using Provider = AssetsProviderWithMemoryCache;

/// A failure counts as no result.
template <typename Call>
auto Quietly(Call call) -> decltype(call()) {
    try {
        return call();
    } catch (const std::exception&) {
        // A value-initialised result: null for a pointer, false for a bool, nothing for void.
        // Exceptions that don't derive from std::exception still pass through.
        return decltype(call())();
    }
}

// The first request makes the wrapper, and a later one only replaces what is inside it. The
// wrapper has to stay the same object, because the caller may hold it by then.
template <typename Wrapper, typename Request>
void Adopt(std::shared_ptr<Wrapper>& wrapper, const std::shared_ptr<Request>& request) {
    if (wrapper) {
        wrapper->SetInnerRequest(request);
    } else {
        wrapper = std::make_shared<Wrapper>(request);
    }
}

// A list has no wrapper, so its contents are overwritten in place and its holder sees the new
// requests. As a plain function it is preferred to the template above.
void Adopt(AssetRequests& list, const AssetRequests& requests) {
    if (list) {
        *list = *requests;
    } else {
        list = requests;
    }
}

/// Runs `start` on the main provider and, if that fails, on the default one. Returns what follows the one serving.
template <typename Handle, typename Response, typename Start>
std::shared_ptr<Handle> WithFallback(const FallbackAssetProvider& providers,
                                     std::function<void(const Response&)> response, Start start) {
    struct State {
        std::mutex Mutex;
        /// Only until it is returned: a request in flight holds this state, and must not hold itself.
        std::shared_ptr<Handle> Held;
        // Weak, so that the state doesn't prolong the life of a handle that the caller has
        // dropped. The fallback then still runs and answers, but has no handle to update.
        std::weak_ptr<Handle> Returned;
        bool IsReturned = false;
        bool HasFallenBack = false;
    };
    const auto state = std::make_shared<State>();
    const auto attempt = [state, start](Provider& provider, bool isFallback, const auto& answer) {
        decltype(start(provider, answer)) started;
        try {
            // Called without the lock: a provider may answer before it returns, and that answer
            // can lead to the second attempt, which takes the same non-recursive mutex.
            started = start(provider, answer);
        } catch (const std::exception&) {
            return answer(Response(std::current_exception()));
        }
        // The main provider may have failed, and the other begun, before this call came back.
        if (const std::lock_guard lock(state->Mutex); started && (isFallback || !state->HasFallenBack)) {
            // From here on, a request that the main provider hands back late is ignored, so it
            // can't replace the default provider's one.
            state->HasFallenBack = isFallback;
            if (!state->IsReturned) {
                Adopt(state->Held, started);
            } else if (auto handle = state->Returned.lock()) {
                Adopt(handle, started);
            }
        }
    };
    // Gets the caller's own response, so a failure of the default provider goes straight to the
    // caller and starts no third attempt. The weak pointer keeps a waiting fallback from holding
    // on to the provider.
    const auto fallBack = [attempt, response, weak = std::weak_ptr(providers.DefaultAssetsProvider)] {
        if (const auto provider = weak.lock()) {
            attempt(*provider, true, response);
        }
    };
    // The main provider's failure never reaches the caller; it only sends the fallback to the main
    // thread.
    attempt(*providers.MainAssetsProvider, false, [response, fallBack](const Response& result) {
        result.Success() ? response(result) : MainThread::Dispatch(fallBack);
    });

    const std::lock_guard lock(state->Mutex);
    state->IsReturned = true;
    // Must come before the move below, which leaves Held null. The lock makes the switch from Held
    // to Returned one step for an attempt on another thread.
    state->Returned = state->Held;
    return std::move(state->Held);
}

}  // namespace

AssetRequestPtr FallbackAssetProvider::RequestAsset(const AssetType& type, const std::string& assetKey,
                                                    const ReferrerPtr& referrer, OnResponseOf<AssetPtr> response,
                                                    const AssetLoadOptions& options) {
    // Captures copies, since the fallback may run after this call has returned and the caller's
    // references have gone.
    return WithFallback<LoadAssetRequestWrapper>(*this, std::move(response), [=](Provider& from, const auto& answer) {
        return from.RequestAsset(type, assetKey, referrer, answer, options);
    });
}

AssetRequests FallbackAssetProvider::RequestAssets(const AssetType& type, const Keys& assetKeys,
                                                   const ReferrerPtr& referrer, OnResponse response,
                                                   const AssetLoadOptions& options) {
    using List = AssetRequests::element_type;
    const auto requests = WithFallback<List>(*this, std::move(response), [=](Provider& from, const auto& answer) {
        return from.RequestAssets(type, assetKeys, referrer, answer, options);
    });
    // Callers can go through the result without a null check, even if no request had started.
    return requests ? requests : std::make_shared<List>();
}

AssetPtr FallbackAssetProvider::ReadAsset(const AssetType& type, const std::string& assetKey,
                                          const ReferrerPtr& referrer,
                                          const std::optional<ReferenceInfo>& forceReferenceInfo) {
    const auto asset =
        Quietly([&] { return MainAssetsProvider->ReadAsset(type, assetKey, referrer, forceReferenceInfo); });
    // Not wrapped in Quietly, so an exception from the default provider reaches the caller.
    return asset ? asset : DefaultAssetsProvider->ReadAsset(type, assetKey, referrer, forceReferenceInfo);
}

AssetPtr FallbackAssetProvider::TakeAsset(const AssetType& type, const std::string& assetKey,
                                          const ReferrerPtr& referrer) {
    const auto asset = Quietly([&] { return MainAssetsProvider->TakeAsset(type, assetKey, referrer); });
    // Both are quiet here, so a failure of either one looks the same as not having the asset.
    return asset ? asset : Quietly([&] { return DefaultAssetsProvider->TakeAsset(type, assetKey, referrer); });
}

bool FallbackAssetProvider::IsInMemory(const std::string& assetKey) const {
    return Quietly([&] { return MainAssetsProvider->IsInMemory(assetKey); }) ||
           Quietly([&] { return DefaultAssetsProvider->IsInMemory(assetKey); });
}

SceneRequestPtr FallbackAssetProvider::LoadScene(const std::string& sceneKey, OnResponseOf<ScenePtr> response,
                                                 SceneLoadOptions options) {
    return WithFallback<LoadSceneRequestWrapper>(*this, std::move(response), [=](Provider& from, const auto& answer) {
        return from.LoadScene(sceneKey, answer, options);
    });
}

ScenePtr FallbackAssetProvider::LoadScene(const std::string& sceneKey, Engine::LoadSceneMode sceneMode) {
    const auto scene = Quietly([&] { return MainAssetsProvider->LoadScene(sceneKey, sceneMode); });
    // As in ReadAsset, a null scene counts as a failure of the main provider, and only the default
    // one may throw.
    return scene ? scene : DefaultAssetsProvider->LoadScene(sceneKey, sceneMode);
}

void FallbackAssetProvider::Unload(const Keys& assetKeys, const ReferenceInfo& reference) {
    // Each call is guarded on its own, so that a failure in the main provider doesn't keep the
    // default one from unloading.
    Quietly([&] { MainAssetsProvider->Unload(assetKeys, reference); });
    Quietly([&] { DefaultAssetsProvider->Unload(assetKeys, reference); });
}

void FallbackAssetProvider::UnloadUnused() {
    Quietly([&] { MainAssetsProvider->UnloadUnused(); });
    Quietly([&] { DefaultAssetsProvider->UnloadUnused(); });
}

void FallbackAssetProvider::SetSystem(ResourceSystem* system) {
    ResourceProvider::SetSystem(system);
    MainAssetsProvider->SetSystem(system);
    DefaultAssetsProvider->SetSystem(system);
}

}  // namespace Korvath::Resources
