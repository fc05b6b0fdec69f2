#pragma once

#include <optional>

#include "platform/bytes.h"
#include "resources/loadable_content.h"
#include "resources/resource_request.h"

namespace Korvath::Engine {
class AssetBundle;
}

// What the resource loader stands on: a cache, a downloader, and the names of content in the cache.
namespace Korvath::Resources {

using BytesPtr = std::shared_ptr<const Bytes>;
using BundlePtr = std::shared_ptr<Engine::AssetBundle>;

/// How the cache knows one content.
struct FileInfo {
    /// Inside the cache folder.
    std::string Path;
    /// Empty for any version. A composite cache empties it when it settles for another.
    mutable std::string HashCode;
    std::string MD5;
    CustomInfoMap CustomInfo;

    [[nodiscard]] std::optional<std::string> GetCustomInfo(const std::string& key) const {
        const auto* value = CustomInfo.Find(key);
        return value ? std::optional(*value) : std::nullopt;
    }
};

/// What the cache knows of one stored file.
struct CacheInfo {
    /// In full.
    std::string Path;
    /// The `FileInfo::Path` that it was stored for.
    std::string FileInfoPath;
    std::string HashCode;
    std::string MD5;
    /// The cache never moves, converts or deletes such a file.
    bool IsExternal = false;
    std::string ZipPath;
    std::uint64_t Offset = 0;

    [[nodiscard]] bool IsZipEntry() const { return !ZipPath.empty(); }
    void SetAsZipSource(std::string zipPath, std::uint64_t offset) {
        ZipPath = std::move(zipPath);
        Offset = offset;
        IsExternal = true;
    }
    /// To ask the cache about this very file.
    [[nodiscard]] FileInfo ToFileInfo() const { return {.Path = FileInfoPath, .HashCode = HashCode, .MD5 = MD5}; }
};

class IFileCacheFileInfoProvider {
public:
    virtual ~IFileCacheFileInfoProvider() = default;
    [[nodiscard]] virtual FileInfo GetFileInfo(const LoadableContent& content) const = 0;
};

/// Holds one version of each content on disk. Any thread may use it; reads answer on the main thread.
class IFileCache {
public:
    virtual ~IFileCache() = default;

    [[nodiscard]] virtual std::string_view ClassName() const = 0;
    [[nodiscard]] virtual bool Contains(const FileInfo& file) const = 0;
    /// Moves the file into the cache, or with `isExternal` lists it where it lies. Throws on failure.
    virtual void Add(const std::string& sourcePath, const FileInfo& file, bool isExternal) = 0;
    virtual void LoadData(const FileInfo& file, OnProgress progress, OnResponseOf<BytesPtr> response) = 0;
    virtual void LoadBundle(const FileInfo& file, OnProgress progress, OnResponseOf<BundlePtr> response) = 0;
    /// Where downloads are written before they are added.
    [[nodiscard]] virtual std::string GetCacheFolder() const = 0;
    /// Where the file is, or would be.
    [[nodiscard]] virtual std::string GetCachePath(const FileInfo& file) const = 0;
    /// Whichever version is stored.
    [[nodiscard]] virtual std::optional<CacheInfo> GetCachedVersion(const FileInfo& file) const = 0;
    virtual bool Remove(const FileInfo& file) = 0;
};

class IFileLoader {
public:
    virtual ~IFileLoader() = default;
    /// Answers once, on any thread.
    virtual void LoadFile(const std::string& url, const std::string& path, OnProgress progress,
                          OnResponse response) = 0;
};

/// The path `name` inside a cache folder. Throws when it would lie outside, since keys and versions come from outside.
[[nodiscard]] std::string PathInCache(const std::string& folder, const std::string& name);

}  // namespace Korvath::Resources
