#pragma once

#include <unordered_map>

#include "engine/assets/url_reader.h"
#include "resources/cache/file_converters.h"

namespace Korvath::Resources {

/// `Automatic` becomes one of the others, by whether the folder can be written.
enum class FileCacheMode { ReadOnly, ReadWrite, Automatic };

/// Files content under a folder named after its class: a `LanguageInfo` for "en" is "languages/en".
class FileCacheFileInfoProvider final : public IFileCacheFileInfoProvider {
public:
    static constexpr std::string_view ServiceWords[] = {"data", "info", "model", "container"};

    [[nodiscard]] FileInfo GetFileInfo(const LoadableContent& content) const override;
};

/// The content cache on disk. A file's name says all that is known of it, "languages/en.hashCode=42_md5=...", so the
/// index is rebuilt from a listing. A cache in the streaming assets of a package reads the package in place.
/// Make and initialise it on the main thread.
class FileCache : public IFileCache {
public:
    static constexpr std::string_view HashCodeDelimiter = ".hashCode=";
    /// Read, but no longer written.
    static constexpr std::string_view OldHashCodeDelimiter = "_hashCode=";
    static constexpr std::string_view MD5Delimiter = "_md5=";

    /// Throws in the mode `ReadWrite` when the folder cannot be written.
    FileCache(const std::string& folder, Engine::ThreadPriority priority, FileCacheMode mode,
              std::string forcedExtension = {});

    /// Ends with a separator.
    std::string CacheFolder;
    FileCacheConverterController ConverterController;
    FileCacheMode CacheMode = FileCacheMode::ReadOnly;

    /// Rebuilds the index. With `checkHashes`, a file that does not match its digest is left out, and deleted if the
    /// cache may write. Failures are logged.
    virtual void Initialize(bool checkHashes);

    [[nodiscard]] std::string_view ClassName() const override { return "FileCache"; }
    [[nodiscard]] bool Contains(const FileInfo& file) const override;
    void Add(const std::string& sourcePath, const FileInfo& file, bool isExternal) override;
    void LoadData(const FileInfo& file, OnProgress progress, OnResponseOf<BytesPtr> response) override;
    void LoadBundle(const FileInfo& file, OnProgress progress, OnResponseOf<BundlePtr> response) override;
    [[nodiscard]] std::string GetCacheFolder() const override { return _directory; }
    [[nodiscard]] std::string GetCachePath(const FileInfo& file) const override;
    [[nodiscard]] std::optional<CacheInfo> GetCachedVersion(const FileInfo& file) const override;
    bool Remove(const FileInfo& file) override;

protected:
    /// For caches that only hand over to others.
    FileCache() = default;

private:
    [[nodiscard]] bool IsWritable() const;
    void ScanFolder(bool checkHashes);
    void ScanPackage();
    void ScanArchive(const std::string& archive, const std::string& folder, const std::string& entryPrefix,
                     bool isReadInPlace);
    [[nodiscard]] std::optional<CacheInfo> ParseName(const std::string& path) const;
    void Index(const CacheInfo& record, bool checkHash);
    [[nodiscard]] bool MatchesDigest(const CacheInfo& record) const;
    /// The stored file, if it is of the version asked for.
    [[nodiscard]] std::optional<CacheInfo> Find(const FileInfo& file) const;

    template <typename T, typename Read>
    void Load(const FileInfo& file, OnProgress progress, OnResponseOf<T> response, Read read);

    std::string _directory;
    std::string _streamingAssetsPath;
    std::string _forcedExtension;
    Engine::ThreadPriority _threadPriority = Engine::ThreadPriority::Normal;
    bool _isStreamingAssetsFolder = false;
    bool _isPackage = false;

    mutable std::mutex _mutex;
    std::unordered_map<std::string, CacheInfo> _cachedFiles;
};

}  // namespace Korvath::Resources
