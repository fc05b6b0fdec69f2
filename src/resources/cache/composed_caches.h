#pragma once

#include "resources/cache/file_cache.h"

namespace Korvath::Resources {

/// Keeps each group of content, named by its "group" custom info, in a sub-folder with a cache of its own.
class CompositeFileCache final : public FileCache {
public:
    static constexpr const char* GroupKey = "group";

    CompositeFileCache(const std::string& folder, const std::vector<std::string>& groups,
                       Engine::ThreadPriority priority, FileCacheMode mode, const std::string& forcedExtension = {});

    std::shared_ptr<FileCache> DefaultFileCache;
    OrderedMap<std::string, std::shared_ptr<FileCache>> CacheParts;
    /// Content that its group lacks may then be served in whatever version the default cache has.
    bool AllowUseDefaultFileCacheVersion = false;

    void Initialize(bool checkHashes) override;
    [[nodiscard]] std::string_view ClassName() const override { return "CompositeFileCache"; }
    [[nodiscard]] bool Contains(const FileInfo& file) const override { return Containing(file) != nullptr; }
    void Add(const std::string& sourcePath, const FileInfo& file, bool isExternal) override;
    void LoadData(const FileInfo& file, OnProgress progress, OnResponseOf<BytesPtr> response) override;
    void LoadBundle(const FileInfo& file, OnProgress progress, OnResponseOf<BundlePtr> response) override;
    [[nodiscard]] std::string GetCacheFolder() const override { return DefaultFileCache->GetCacheFolder(); }
    [[nodiscard]] std::string GetCachePath(const FileInfo& file) const override {
        return Home(file).GetCachePath(file);
    }
    [[nodiscard]] std::optional<CacheInfo> GetCachedVersion(const FileInfo& file) const override;
    bool Remove(const FileInfo& file) override { return Home(file).Remove(file); }

private:
    [[nodiscard]] FileCache& Home(const FileInfo& file) const;
    [[nodiscard]] FileCache* Containing(const FileInfo& file) const;
    [[nodiscard]] FileCache& Serving(const FileInfo& file) const;
};

/// Makes a cache of the caller's choice.
using InitFileCacheInstance =
    std::function<std::shared_ptr<FileCache>(const std::string& folder, FileCacheMode, Engine::ThreadPriority)>;

/// Shipped content that is only read, with downloads on top of it.
class ReadWriteFileCache final : public FileCache {
public:
    ReadWriteFileCache(const std::string& readFolder, const std::string& writeFolder,
                       const InitFileCacheInstance& create, Engine::ThreadPriority priority);

    /// One plain cache when the read folder can be written, and this pair otherwise.
    [[nodiscard]] static std::shared_ptr<FileCache> GetFileCache(const std::string& readFolder,
                                                                 const std::string& writeFolder,
                                                                 const InitFileCacheInstance& create,
                                                                 Engine::ThreadPriority priority);

    const std::shared_ptr<FileCache> ReadFileCache;
    const std::shared_ptr<FileCache> WriteFileCache;

    void Initialize(bool checkHashes) override;
    [[nodiscard]] std::string_view ClassName() const override { return "ReadWriteFileCache"; }
    [[nodiscard]] bool Contains(const FileInfo& file) const override { return Serving(file).Contains(file); }
    void Add(const std::string& sourcePath, const FileInfo& file, bool isExternal) override;
    void LoadData(const FileInfo& file, OnProgress progress, OnResponseOf<BytesPtr> response) override;
    void LoadBundle(const FileInfo& file, OnProgress progress, OnResponseOf<BundlePtr> response) override;
    [[nodiscard]] std::string GetCacheFolder() const override { return WriteFileCache->GetCacheFolder(); }
    [[nodiscard]] std::string GetCachePath(const FileInfo& file) const override {
        return Serving(file).GetCachePath(file);
    }
    [[nodiscard]] std::optional<CacheInfo> GetCachedVersion(const FileInfo& file) const override;
    bool Remove(const FileInfo& file) override { return WriteFileCache->Remove(file); }

private:
    [[nodiscard]] FileCache& Serving(const FileInfo& file) const;
};

namespace FileCacheFactory {

[[nodiscard]] std::shared_ptr<FileCache> CreateFileCache(const std::string& folder, Engine::ThreadPriority priority,
                                                         FileCacheMode mode);
[[nodiscard]] std::shared_ptr<ReadWriteFileCache> CreateReadWriteFileCache(const std::string& readFolder,
                                                                           const std::string& writeFolder,
                                                                           const InitFileCacheInstance& create,
                                                                           Engine::ThreadPriority priority);
inline constexpr auto CreateAutoDetectFileCache = ReadWriteFileCache::GetFileCache;
[[nodiscard]] std::shared_ptr<CompositeFileCache> CreateCompositeFileCache(const std::string& folder,
                                                                           const std::vector<std::string>& groups,
                                                                           Engine::ThreadPriority priority,
                                                                           FileCacheMode mode);

}  // namespace FileCacheFactory
}  // namespace Korvath::Resources
