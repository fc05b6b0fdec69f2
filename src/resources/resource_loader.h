#pragma once

#include "resources/content_sources.h"

namespace Korvath::Resources {

/// Turns content into bytes or a bundle: from the cache, after downloading it if need be. However many ask for the same
/// content at once, it is downloaded and read once. Any thread may use it; progress callbacks may be empty.
class ResourceLoader final : public IDisposable {
public:
    static constexpr float ProgressPartLoadFile = 0.8f;
    static constexpr float ProgressPartLoadData = 1 - ProgressPartLoadFile;

    ResourceLoader(std::shared_ptr<IFileLoader> fileLoader, std::shared_ptr<IFileCache> fileCache,
                   std::shared_ptr<IFileCacheFileInfoProvider> fileInfoProvider);
    ~ResourceLoader() override;

    // Asking for a content as the one kind while it is loading as the other throws `ArgumentException`.
    void LoadData(const ContentPtr& content, LoadMode mode, OnProgress progress, OnResponseOf<BytesPtr> response);
    void LoadBundle(const ContentPtr& content, LoadMode mode, OnProgress progress, OnResponseOf<BundlePtr> response);

    /// Makes sure that the content is in the cache.
    void DownloadContent(const ContentPtr& content, LoadMode mode, OnProgress progress, OnResponse response);
    /// Answers once, with the errors of all that failed.
    void DownloadContents(const std::vector<ContentPtr>& contents, LoadMode mode, OnProgress progress,
                          OnResponse response);

    [[nodiscard]] IFileLoader& FileLoader() const { return *_fileLoader; }
    [[nodiscard]] IFileCache& FileCache() const;
    [[nodiscard]] const IFileCacheFileInfoProvider& FileCacheFileInfoProvider() const;

    [[nodiscard]] std::string ToString() const;
    /// Forgets what is pending. Those who wait for it are still answered.
    void Dispose() override;

private:
    class Core;

    /// Not owned by the work in flight, which the file loader itself owns.
    std::shared_ptr<IFileLoader> _fileLoader;
    std::shared_ptr<Core> _core;
};

}  // namespace Korvath::Resources
