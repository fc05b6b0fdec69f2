#pragma once

#include "resources/assets/manifest/resource_system_manifest.h"

namespace Korvath::Resources {

/// A manifest made small for transfer. Names are written once; references count through the assets, then the scenes.
struct TrimmedResourceSystemManifest {
    static constexpr std::string_view TypeName = "TrimmedResourceSystemManifest";

    struct TrimmedAssetInfo {
        /// The name, the indexes of the dependencies, and the custom information.
        std::string N;
        std::vector<int> DI;
        CustomInfoMap I;
    };
    using TrimmedSceneInfo = TrimmedAssetInfo;

    struct TrimmedBundleInfo final : ManageableContent {
        TrimmedBundleInfo() : ManageableContent({}, {}) {}

        /// The name, the indexes of its assets and scenes, and the size.
        std::string N;
        std::vector<int> AI;
        std::int64_t S = 0;

        /// It is never loaded itself.
        [[nodiscard]] std::string GetKey() const override {
            throw NotImplementedException("A trimmed bundle has no key.");
        }
        [[nodiscard]] std::string_view ClassName() const override { return "TrimmedBundleInfo"; }
    };

    TrimmedResourceSystemManifest() = default;
    /// Every asset needs a tag.
    explicit TrimmedResourceSystemManifest(const ResourceSystemManifest& manifest);

    /// In runs of one tag each.
    std::vector<TrimmedAssetInfo> AssetInfos;
    std::vector<TrimmedBundleInfo> BundleInfos;
    std::vector<TrimmedSceneInfo> SceneInfos;
    /// The tags, by the index of the last asset of their run.
    OrderedMap<int, std::string> GATLastIndex;

    /// Throws `IndexOutOfRangeException` for an index that leads nowhere.
    [[nodiscard]] ResourceSystemManifest GetFullManifest() const;

    [[nodiscard]] nlohmann::ordered_json ToJson() const;
    [[nodiscard]] static TrimmedResourceSystemManifest FromJson(const nlohmann::ordered_json& json);
};

}  // namespace Korvath::Resources
