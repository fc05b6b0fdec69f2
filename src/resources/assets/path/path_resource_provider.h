/*
 * Serves assets by path through a provider that knows the paths and a cache that does the loading.
 * The shared base classes handle keys, references and requests, and a concrete cache adds just
 * LoadByPath and ReleaseUnused. A new kind of storage thus needs a cache of its own and a small
 * provider that passes it to the protected constructor.
 */
#pragma once

#include "engine/assets/resource_store.h"
#include "resources/assets/assets_provider.h"

namespace Korvath::Resources {

/// Paths by lower-case asset key.
using PathManifest = std::unordered_map<std::string, std::string>;
using ResourceFolderManifest = PathManifest;
using AssetDatabaseManifest = PathManifest;

/// A memory cache of assets that are found by path.
class PathAssetMemoryCache : public AssetMemoryCache {
public:
    using AssetMemoryCache::AssetMemoryCache;

    // The key identifies the asset in the request and in error messages, while the path says where
    // to load it from. Failures of the load reach the response with the key added.
    void LoadAsset(const AssetType& type, const std::string& assetKey, const std::string& assetPath,
                   const ReferenceInfo& reference, OnProgress progress, OnResponseOf<AssetPtr> response,
                   RequestPriority priority);
    // Returns the asset directly instead of through a response; its request has medium priority.
    AssetPtr LoadAssetSync(const AssetType& type, const std::string& assetKey, const std::string& assetPath,
                           const ReferenceInfo& reference);

    // Main thread only.
    [[nodiscard]] virtual AssetPtr LoadByPath(const std::string& assetPath, const AssetType& type) = 0;
    /// Lets the engine drop what nothing uses.
    virtual void ReleaseUnused() = 0;
};

/// Serves assets by the paths in a manifest, and scenes by their names.
class PathResourceProvider : public CachingAssetsProvider {
public:
    /// A key that the manifest lacks is then the path itself.
    bool AllowUsingAssetPaths;

    // Replaces the whole manifest. Its keys must already be in lower case, since lookups lower the
    // requested key but not the stored ones. Even an empty map counts as initialised, because
    // CheckManifest tests only whether a manifest is present.
    void Initialize(PathManifest manifest) { _manifest = std::move(manifest); }
    [[nodiscard]] const std::optional<PathManifest>& Manifest() const { return _manifest; }

    AssetPtr ReadAsset(const AssetType& type, const std::string& assetKey, const ReferrerPtr& referrer,
                       const std::optional<ReferenceInfo>& forceReferenceInfo) override;
    SceneRequestPtr LoadScene(const std::string& sceneKey, OnResponseOf<ScenePtr> response,
                              SceneLoadOptions options = {}) override;
    ScenePtr LoadScene(const std::string& sceneKey,
                       Engine::LoadSceneMode sceneMode = Engine::LoadSceneMode::Single) override;
    using AssetsProvider::Unload;
    void Unload(const Keys& assetKeys, const ReferenceInfo& reference) override;
    void UnloadUnused() override;

protected:
    PathResourceProvider(std::string_view name, std::shared_ptr<PathAssetMemoryCache> cache, bool allowUsingAssetPaths)
        : CachingAssetsProvider(std::move(cache)), AllowUsingAssetPaths(allowUsingAssetPaths), _name(name) {}

private:
    void CheckManifest() const override;
    // Expects the key in lower case and doesn't convert it, unlike GetAssetsPath.
    [[nodiscard]] bool HasAsset(const std::string& lowerCaseKey) const override;
    void ProcessAssetRequest(const AssetRequestPtr& request) override;
    [[nodiscard]] std::string GetAssetsPath(const std::string& assetKey) const;
    // The cast relies on the constructor, which accepts only a PathAssetMemoryCache. Handing the
    // base class another kind of cache would break it.
    [[nodiscard]] PathAssetMemoryCache& Cache() const { return static_cast<PathAssetMemoryCache&>(MemoryCache()); }

    // A view, not a copy: the text must outlive the provider, as the static TypeName constants do.
    std::string_view _name;
    // Stays without a value until Initialize is called, which differs from holding an empty map.
    std::optional<PathManifest> _manifest;
};

// Loads through its own store, except for text assets, which come from Engine::Assets().
// ReleaseUnused addresses the store alone.
class ResourceFolderAssetMemoryCache final : public PathAssetMemoryCache {
public:
    using PathAssetMemoryCache::PathAssetMemoryCache;

    [[nodiscard]] AssetPtr LoadByPath(const std::string& assetPath, const AssetType& type) override;
    void ReleaseUnused() override { _store.UnloadUnused(); }

private:
    Engine::ResourceStore _store;
};

/// Serves the assets that ship with the application.
class ResourceFolderResourceProvider final : public PathResourceProvider {
public:
    static constexpr std::string_view TypeName = "ResourceFolderResourceProvider";
    [[nodiscard]] std::string_view ProviderTypeName() const override { return TypeName; }

    // Creates a new cache for each provider, so the loading limit is given per provider.
    ResourceFolderResourceProvider(int maxAssetsLoadingsCount, bool allowUsingAssetPaths)
        : PathResourceProvider(TypeName, std::make_shared<ResourceFolderAssetMemoryCache>(maxAssetsLoadingsCount),
                               allowUsingAssetPaths) {}
};

/// Belongs to an editor: making one always throws.
class AssetDatabaseResourceProvider final : public PathResourceProvider {
public:
    static constexpr std::string_view TypeName = "AssetDatabaseResourceProvider";
    [[nodiscard]] std::string_view ProviderTypeName() const override { return TypeName; }

    AssetDatabaseResourceProvider(int maxAssetsLoadingsCount, bool allowUsingAssetPaths);
};

}  // namespace Korvath::Resources
