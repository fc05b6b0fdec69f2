#pragma once

#include <nlohmann/json_fwd.hpp>

#include "resources/assets/references.h"
#include "resources/content_sources.h"

namespace Korvath::Resources {

struct SceneInfo {
    std::string Name;
    /// The assets that it needs directly.
    Keys Dependencies;
    CustomInfoMap CustomInfo;
};

struct AssetInfo {
    std::string Name;
    std::string GameAssetTypeTag;
    /// The assets that it needs directly.
    Keys Dependencies;
    CustomInfoMap CustomInfo;
};

/// One bundle, as content to download.
class BundleInfo final : public ManageableContent {
public:
    BundleInfo(std::string name, Keys assetNames)
        : ManageableContent({}, {}), Name(std::move(name)), AssetInfos(std::move(assetNames)) {}

    std::string Name;
    /// The names of its assets and scenes.
    Keys AssetInfos;
    std::int64_t Size = 0;

    [[nodiscard]] std::string GetKey() const override { return Name; }
    [[nodiscard]] std::string_view ClassName() const override { return "BundleInfo"; }
};

using BundleInfoPtr = std::shared_ptr<const BundleInfo>;
using BundleList = std::vector<BundleInfoPtr>;
using AssetList = std::vector<const AssetInfo*>;

/// Describes a set of bundles: what each holds, and what needs what. Every name is in lower case and is its own key.
/// Once a provider has it, it is only read.
class ResourceSystemManifest {
public:
    static constexpr std::string_view TypeName = "ResourceSystemManifest";

    /// For each asset of a walk, those that were first reached through it.
    using DependencyMap = OrderedMap<const AssetInfo*, AssetList>;
    /// Called for each asset of a walk, with the one that led to it: null for those at the start.
    using Visit = std::function<void(const AssetInfo& asset, const AssetInfo* neededBy)>;

    OrderedMap<std::string, AssetInfo> AssetInfos;
    OrderedMap<std::string, std::shared_ptr<BundleInfo>> BundleInfos;
    OrderedMap<std::string, SceneInfo> SceneInfos;

    /// Call it after filling the maps. Throws for a name that two bundles list.
    void Initialize();
    void AddAssetToBundle(const std::string& bundleName, std::string_view assetName);
    void Clear() { *this = {}; }

    /// Also for scenes, in any letter case.
    [[nodiscard]] BundleInfoPtr GetBundleByAssetName(std::string_view assetName) const;
    /// The asset, then all that it needs, depth first and each once.
    [[nodiscard]] AssetList GetAssetWithDependencies(const std::string& assetKey,
                                                     DependencyMap* dependencies = nullptr) const;
    [[nodiscard]] AssetList GetSceneDependencies(const SceneInfo& scene) const { return Walk(scene.Dependencies); }
    /// The named assets and all that they need, in the same order.
    AssetList Walk(const Keys& names, const Visit& visit = {}) const;
    /// Throws when there is none.
    [[nodiscard]] AssetList GetAssetInfosByTag(std::string_view tag) const;

    /// Trimmed: empty lists and maps are left out.
    [[nodiscard]] nlohmann::ordered_json ToJson() const;
    /// Ready for use: what was left out is empty, and it is initialised.
    [[nodiscard]] static ResourceSystemManifest FromJson(const nlohmann::ordered_json& stored);

    // Only the stored form can lack a list or a map.
    /// Leaves out the lists and maps that are empty, as a writer does.
    static void Trim(nlohmann::ordered_json& stored);
    /// Puts back as empty whatever a writer left out, as a reader does first.
    static void Untrim(nlohmann::ordered_json& stored);

private:
    OrderedMap<std::string, BundleInfoPtr> _infoIndex;
};

/// The manifest's own file, as content to download.
class ResourceSystemManifestContent final : public CustomLoadableContent {
public:
    static constexpr std::string_view ResourceSystemManifestContentKey = "RS.Manifest.data";

    explicit ResourceSystemManifestContent(const std::string& manifestType)
        : ResourceSystemManifestContent({}, {}, manifestType) {}
    ResourceSystemManifestContent(const std::string& downloadUrlWithHashCode, const std::string& manifestType)
        : CustomLoadableContent(GetContentKey(manifestType), downloadUrlWithHashCode), ManifestType(manifestType) {}
    ResourceSystemManifestContent(std::string downloadUrl, std::string hashCode, const std::string& manifestType)
        : CustomLoadableContent(GetContentKey(manifestType), std::move(downloadUrl), std::move(hashCode)),
          ManifestType(manifestType) {}

    /// Tells the manifests of one application apart; may be empty.
    std::string ManifestType;

    [[nodiscard]] static std::string GetContentKey(const std::string& manifestType);
    /// The URL may be empty.
    [[nodiscard]] static ResourceSystemManifestContent GetManifestContent(const std::string& urlWithHashCode,
                                                                          const std::string& manifestType);
    [[nodiscard]] std::string_view ClassName() const override { return "ResourceSystemManifestContent"; }
};

namespace FileCacheUtils {

/// `RemoveOldContent` for the bundles of two manifests.
std::vector<ContentPtr> RemoveOldBundles(IFileCache& cache, const IFileCacheFileInfoProvider& provider,
                                         const ResourceSystemManifest& oldManifest,
                                         const ResourceSystemManifest& newManifest, bool removeOldVersions);

}  // namespace FileCacheUtils
}  // namespace Korvath::Resources
