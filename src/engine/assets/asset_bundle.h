#pragma once

#include <atomic>

#include "engine/scene/assets.h"

namespace Korvath::Engine {

/// What a bundle holds, each as the text of its file. Names are matched without regard to case.
struct AssetBundleContent {
    std::string Name;
    /// Assets and templates.
    OrderedMap<std::string, std::string> Documents;
    OrderedMap<std::string, std::string> Texts;
    OrderedMap<std::string, std::string> Scenes;

    /// A mark, the length, a digest and the content, so that a bundle may lie anywhere in a larger file.
    [[nodiscard]] std::string Serialize() const;
    /// Reads the bundle at the start of `stream`; nothing when it is damaged. `progress` hears the share read so far.
    [[nodiscard]] static std::optional<AssetBundleContent> Deserialize(std::istream& stream,
                                                                       const std::function<void(float)>& progress = {});
};

/// Assets and scenes that arrive as one file. While it is loaded, the stage finds its scenes, and references in data,
/// also those of other bundles, find its assets. Main thread only.
class AssetBundle {
public:
    /// From a file, or from an entry of the package ("jar:file://<archive>!/<entry>"), `offset` bytes in. Null when
    /// the file is missing or damaged; throws `IOException` when the package cannot be read.
    [[nodiscard]] static std::shared_ptr<AssetBundle> LoadFromFile(const std::filesystem::path& file,
                                                                   std::uint64_t offset = 0);
    /// The same, read on the thread pool, which sets `progress` from 0 to 1 as it reads.
    static Task<std::shared_ptr<AssetBundle>> LoadFromFileAsync(std::filesystem::path file, std::uint64_t offset = 0,
                                                                std::shared_ptr<std::atomic<float>> progress = {});

    explicit AssetBundle(AssetBundleContent content);
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    [[nodiscard]] const std::string& Name() const { return _content.Name; }
    [[nodiscard]] bool IsLoaded() const { return static_cast<bool>(_assetSource); }
    /// In lower case.
    [[nodiscard]] std::vector<std::string> AssetNames() const;
    [[nodiscard]] std::vector<std::string> SceneNames() const;

    /// Made once, on first use. Null when it is not in the bundle; throws `AuthoringException` when it is faulty.
    [[nodiscard]] std::shared_ptr<Asset> LoadAsset(std::string_view name);
    /// How many times this process asked a bundle for an asset that it holds, also for one that was made already.
    [[nodiscard]] static std::uint64_t AssetsAsked();

    /// With `withAssets`, the assets made from it are unloaded too.
    void Unload(bool withAssets);

private:
    AssetBundleContent _content;
    /// Null while an asset is being made.
    OrderedMap<std::string, std::shared_ptr<Asset>> _made;
    Subscription _assetSource;
    Subscription _sceneSource;
};

}  // namespace Korvath::Engine
