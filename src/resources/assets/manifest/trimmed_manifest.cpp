/*
 * Converts a manifest into its compact form and back, replacing names in dependency and bundle
 * lists by numbers. Both directions share one numbering, in which the scenes continue where the
 * assets stop. The constructor and GetFullManifest must therefore agree on the order of entries,
 * and a change to one needs the same change in the other.
 */
#include "resources/assets/manifest/trimmed_manifest.h"

#include <fmt/core.h>

#include "platform/text.h"

namespace Korvath::Resources {
namespace {

// Serves both directions. Name, contents and size differ in form between the two bundle types, so
// the callers set them.
void CopySource(const LoadableContent& from, LoadableContent& to) {
    to.DownloadUrl = from.DownloadUrl;
    to.CustomInfo = from.CustomInfo;
    to.SetHashCode(from.HashCode());
    to.SetMD5(from.MD5());
}

}  // namespace

TrimmedResourceSystemManifest::TrimmedResourceSystemManifest(const ResourceSystemManifest& manifest) {
    // Grouping the assets by tag lets each tag be stored once for its whole run.
    OrderedMap<std::string, AssetList> runs;
    for (const auto& [key, asset] : manifest.AssetInfos) {
        if (!runs.Contains(asset.GameAssetTypeTag)) {
            runs.Add(asset.GameAssetTypeTag, manifest.GetAssetInfosByTag(asset.GameAssetTypeTag));
        }
    }
    OrderedMap<std::string, int> indexes;
    int last = -1;
    for (const auto& [tag, run] : runs) {
        for (const auto* asset : run) {
            indexes.Set(asset->Name, ++last);
        }
        // The key is the last index of the run, inclusive: a run of three assets followed by a run
        // of two gives the keys 2 and 4.
        GATLastIndex.Set(last, tag);
    }
    for (const auto& [key, scene] : manifest.SceneInfos) {
        indexes.Set(Text::ToLower(scene.Name), ++last);
    }

    // Needs the numbering above to be complete, since an asset may depend on one in a later run or
    // a bundle may list a scene.
    const auto indexesOf = [&](const Keys& names) {
        std::vector<int> found;
        for (const auto& name : names) {
            found.push_back(indexes.At(Text::ToLower(name)));
        }
        return found;
    };
    for (const auto& [tag, run] : runs) {
        for (const auto* asset : run) {
            AssetInfos.push_back({asset->Name, indexesOf(asset->Dependencies), asset->CustomInfo});
        }
    }
    for (const auto& [key, scene] : manifest.SceneInfos) {
        SceneInfos.push_back({scene.Name, indexesOf(scene.Dependencies), scene.CustomInfo});
    }
    for (const auto& [key, bundle] : manifest.BundleInfos) {
        auto& trimmed = BundleInfos.emplace_back();
        CopySource(*bundle, trimmed);
        trimmed.N = bundle->Name;
        trimmed.AI = indexesOf(bundle->AssetInfos);
        trimmed.S = bundle->Size;
    }
}

ResourceSystemManifest TrimmedResourceSystemManifest::GetFullManifest() const {
    const auto assetCount = std::ssize(AssetInfos);
    const auto namesOf = [&](const std::vector<int>& indexes, std::ptrdiff_t end) {
        Keys names;
        for (const int index : indexes) {
            // The limit depends on the list. With 5 assets and 2 scenes, index 5 is the first
            // scene in a bundle, but throws as a dependency, where only assets are allowed.
            if (index < 0 || index >= end) {
                throw IndexOutOfRangeException(fmt::format("The manifest has nothing at index {}.", index));
            }
            names.push_back(index < assetCount ? AssetInfos[index].N : SceneInfos[index - assetCount].N);
        }
        return names;
    };

    ResourceSystemManifest manifest;
    auto run = GATLastIndex.begin();
    for (int i = 0; i < assetCount; ++i) {
        // With the keys 2 and 4, asset 3 moves on to the second run because 2 < 3. One step per
        // asset is enough, as a run has at least one asset. Assets beyond the last key get an
        // empty tag.
        if (i > 0 && run != GATLastIndex.end() && run->first < i) {
            ++run;
        }
        const auto& [name, needed, custom] = AssetInfos[i];
        manifest.AssetInfos.Add(Text::ToLower(name), {name, run == GATLastIndex.end() ? "" : run->second,
                                                      namesOf(needed, assetCount), custom});
    }
    for (const auto& [name, needed, custom] : SceneInfos) {
        manifest.SceneInfos.Add(Text::ToLower(name), {name, namesOf(needed, assetCount), custom});
    }
    for (const auto& trimmed : BundleInfos) {
        const auto bundle =
            std::make_shared<BundleInfo>(trimmed.N, namesOf(trimmed.AI, assetCount + std::ssize(SceneInfos)));
        CopySource(trimmed, *bundle);
        bundle->Size = trimmed.S;
        manifest.BundleInfos.Add(Text::ToLower(trimmed.N), bundle);
    }
    // Comes last, because it builds the name index from the bundles added above.
    manifest.Initialize();
    return manifest;
}

}  // namespace Korvath::Resources
