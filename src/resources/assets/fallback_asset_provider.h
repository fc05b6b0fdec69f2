/*
 * Declares a provider that owns no loading logic and puts two others behind one interface.
 * Requests, reads and scene loads try them in a fixed order, while unloading and SetSystem go to
 * both.
 */
#pragma once

#include "resources/assets/assets_provider.h"

namespace Korvath::Resources {

/// Serves from a main provider and, whenever that fails, from a default one. Only the latter's failures are shown.
/// The requests that it returns are wrappers, or null when both providers refused at once.
class FallbackAssetProvider final : public AssetsProviderWithMemoryCache {
public:
    // Also the text that ToString returns, so the two can't drift apart.
    static constexpr std::string_view TypeName = "FallbackAssetProvider";
    [[nodiscard]] std::string_view ProviderTypeName() const override { return TypeName; }

    // Neither may be null: the methods use both without a check.
    FallbackAssetProvider(std::shared_ptr<AssetsProviderWithMemoryCache> mainProvider,
                          std::shared_ptr<AssetsProviderWithMemoryCache> defaultProvider)
        : MainAssetsProvider(std::move(mainProvider)), DefaultAssetsProvider(std::move(defaultProvider)) {}

    // The pointers are const, so the pair stays the same for the provider's whole life and can be
    // read without a lock. The providers themselves can still change.
    const std::shared_ptr<AssetsProviderWithMemoryCache> MainAssetsProvider;
    const std::shared_ptr<AssetsProviderWithMemoryCache> DefaultAssetsProvider;

    AssetRequestPtr RequestAsset(const AssetType& type, const std::string& assetKey, const ReferrerPtr& referrer,
                                 OnResponseOf<AssetPtr> response, const AssetLoadOptions& options) override;
    AssetRequests RequestAssets(const AssetType& type, const Keys& assetKeys, const ReferrerPtr& referrer,
                                OnResponse response, const AssetLoadOptions& options) override;
    AssetPtr ReadAsset(const AssetType& type, const std::string& assetKey, const ReferrerPtr& referrer,
                       const std::optional<ReferenceInfo>& forceReferenceInfo) override;
    /// Null when neither has it.
    AssetPtr TakeAsset(const AssetType& type, const std::string& assetKey, const ReferrerPtr& referrer) override;
    // True if either provider has it. A provider that throws counts as not having it.
    [[nodiscard]] bool IsInMemory(const std::string& assetKey) const override;

    SceneRequestPtr LoadScene(const std::string& sceneKey, OnResponseOf<ScenePtr> response,
                              SceneLoadOptions options = {}) override;
    ScenePtr LoadScene(const std::string& sceneKey,
                       Engine::LoadSceneMode sceneMode = Engine::LoadSceneMode::Single) override;

    using AssetsProvider::Unload;
    // This declaration would hide the base class's other Unload overloads, which is why the using
    // line above brings them back.
    void Unload(const Keys& assetKeys, const ReferenceInfo& reference) override;
    void UnloadUnused() override;

    // Needed by both providers as well as this one, so a new system is passed on to them.
    void SetSystem(ResourceSystem* system) override;
    [[nodiscard]] std::string ToString() const override { return std::string(TypeName); }
};

}  // namespace Korvath::Resources
