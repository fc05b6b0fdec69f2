/*
 * Maps lower-case asset names to their bundles and walks the dependency graph between assets.
 * Initialize and AddAssetToBundle fill _infoIndex, the only thing GetBundleByAssetName searches,
 * so a bundle put straight into BundleInfos can't be found by asset name until Initialize runs.
 * Walk does the traversal for both assets and scenes, and its visit callback tells how each asset
 * was reached. The asset lists hold plain pointers into AssetInfos, so they must not outlive the
 * manifest.
 */
#include "resources/assets/manifest/resource_system_manifest.h"

#include <algorithm>
#include <unordered_set>

#include <fmt/core.h>

#include "platform/text.h"
#include "resources/cache/file_cache_utils.h"

namespace Korvath::Resources {
namespace {

void RequireName(std::string_view name, std::string_view kind) {
    if (name.empty()) {
        throw ArgumentException(fmt::format("{} name is empty", kind));
    }
}

std::vector<ContentPtr> ContentsOf(const ResourceSystemManifest& manifest) {
    std::vector<ContentPtr> contents;
    for (const auto& [key, bundle] : manifest.BundleInfos) {
        contents.push_back(bundle);
    }
    return contents;
}

}  // namespace

void ResourceSystemManifest::Initialize() {
    // Starts from empty, so that a second call doesn't meet the entries of the first as
    // duplicates.
    _infoIndex.Clear();
    for (const auto& [key, bundle] : BundleInfos) {
        for (const auto& name : bundle->AssetInfos) {
            _infoIndex.Add(Text::ToLower(name), bundle);
        }
    }
}

void ResourceSystemManifest::AddAssetToBundle(const std::string& bundleName, std::string_view assetName) {
    RequireName(assetName, "Asset");
    RequireName(bundleName, "Bundle");
    // The bundle name is looked up exactly as given, whereas the asset name is lowered first.
    if (!BundleInfos.Contains(bundleName)) {
        throw Exception(fmt::format("Bundle with name '{}' not found in Manifest", bundleName));
    }
    const auto& bundle = BundleInfos.At(bundleName);
    // A name the bundle already lists is skipped, so adding "Icon" after "icon" changes nothing.
    // The index comes first: if it refuses a name that another bundle holds, the list of this
    // bundle is still untouched.
    if (auto key = Text::ToLower(assetName); std::ranges::count(bundle->AssetInfos, key) == 0) {
        _infoIndex.Add(key, bundle);
        bundle->AssetInfos.push_back(std::move(key));
    }
}

BundleInfoPtr ResourceSystemManifest::GetBundleByAssetName(std::string_view assetName) const {
    RequireName(assetName, "Asset");
    const auto* bundle = _infoIndex.Find(Text::ToLower(assetName));
    return bundle ? *bundle
                  : throw ArgumentException(fmt::format("Bundle name for asset '{}' not found in Manifest", assetName));
}

AssetList ResourceSystemManifest::GetAssetWithDependencies(const std::string& assetKey,
                                                           DependencyMap* dependencies) const {
    RequireArgument(!assetKey.empty(), "assetKey");
    (void)AssetInfos.At(assetKey);
    if (!dependencies) {
        return Walk({assetKey});
    }
    // Holds the path from the root to the current asset. Visits come parent first, so popping back
    // to neededBy leaves just the ancestors. If A needs B and C, and both need D, the visits are
    // A, B, D, C: A gets B, D and C, B gets D, and C gets no entry because D was first reached
    // through B. Results are appended to whatever the map already holds.
    AssetList above;
    return Walk({assetKey}, [&](const AssetInfo& asset, const AssetInfo* neededBy) {
        while (!above.empty() && above.back() != neededBy) {
            above.pop_back();
        }
        for (const auto* ancestor : above) {
            (*dependencies)[ancestor].push_back(&asset);
        }
        above.push_back(&asset);
    });
}

AssetList ResourceSystemManifest::Walk(const Keys& names, const Visit& visit) const {
    std::vector<std::pair<const std::string*, const AssetInfo*>> waiting;
    const auto push = [&](const Keys& needed, const AssetInfo* neededBy) {
        // Pushed in reverse, so that the first name listed is the first one popped. The stack
        // keeps pointers to the names, which works because the key lists stay in place during the
        // walk.
        std::for_each(needed.rbegin(), needed.rend(), [&](const auto& name) { waiting.emplace_back(&name, neededBy); });
    };
    AssetList walked;
    std::unordered_set<const AssetInfo*> visited;
    for (push(names, nullptr); !waiting.empty();) {
        const auto [name, neededBy] = waiting.back();
        waiting.pop_back();
        const auto* asset = AssetInfos.Find(*name);
        if (!asset) {
            throw MissingObjectException(
                fmt::format("Dependency '{}' doesn't have AssetInfo in manifest. Check your processors for custom "
                            "adding dependencies or AssetInfos",
                            *name));
        }
        // Assets are marked when popped, not when pushed, so one may wait several times and the
        // first pop decides its neededBy. This check also ends cycles: if A needs B and B needs A,
        // the second A is dropped here.
        if (visited.insert(asset).second) {
            walked.push_back(asset);
            push(asset->Dependencies, asset);
            if (visit) {
                visit(*asset, neededBy);
            }
        }
    }
    return walked;
}

AssetList ResourceSystemManifest::GetAssetInfosByTag(std::string_view tag) const {
    RequireName(tag, "Tag");
    AssetList tagged;
    for (const auto& [key, asset] : AssetInfos) {
        // The tag must match exactly, letter case included.
        if (asset.GameAssetTypeTag == tag) {
            tagged.push_back(&asset);
        }
    }
    if (tagged.empty()) {
        throw ArgumentException(fmt::format("Manifest don't contains any bundles for '{}' GameAssetType.Tag ", tag));
    }
    return tagged;
}

std::string ResourceSystemManifestContent::GetContentKey(const std::string& manifestType) {
    // The type "demo" gives "demo_RS.Manifest.data"; an empty type gives the bare key without the
    // underscore.
    return fmt::format("{}{}{}", manifestType, manifestType.empty() ? "" : "_", ResourceSystemManifestContentKey);
}

ResourceSystemManifestContent ResourceSystemManifestContent::GetManifestContent(const std::string& urlWithHashCode,
                                                                                const std::string& manifestType) {
    return urlWithHashCode.empty() ? ResourceSystemManifestContent(manifestType)
                                   : ResourceSystemManifestContent(urlWithHashCode, manifestType);
}

std::vector<ContentPtr> FileCacheUtils::RemoveOldBundles(IFileCache& cache, const IFileCacheFileInfoProvider& provider,
                                                         const ResourceSystemManifest& oldManifest,
                                                         const ResourceSystemManifest& newManifest,
                                                         bool removeOldVersions) {
    return RemoveOldContent(cache, provider, ContentsOf(oldManifest), ContentsOf(newManifest), removeOldVersions);
}

}  // namespace Korvath::Resources
