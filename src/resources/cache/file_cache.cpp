#include "resources/cache/file_cache.h"

#include <fmt/core.h>

#include "common/coroutine_manager.h"
#include "common/file_tools.h"
#include "common/invoke_safe.h"
#include "common/zip_header_reader.h"
#include "engine/application.h"
#include "engine/assets/asset_bundle.h"
#include "engine/waits.h"

namespace Korvath::Resources {
namespace {

namespace Fs = std::filesystem;
namespace FileTools = Common::FileTools;

constexpr std::string_view PackageScheme = "jar:file://";

std::string WithSeparator(std::string folder) {
    return folder.ends_with('/') ? folder : folder + '/';
}

std::string Comparable(const std::string& path) {
    return Text::ToLower(Text::Replace(path, "/", "\\"));
}

Task<BytesPtr> ReadData(CacheInfo record, Engine::ThreadPriority priority, OnProgress progress) {
    const bool isUrl = record.Path.find("file://") != std::string::npos;
    Engine::UrlReader reader(isUrl ? record.Path : "file://" + record.Path, priority);
    while (!reader.IsDone()) {
        Common::InvokeSafe(progress, reader.Progress());
        co_await Engine::NextFrame();
    }
    if (!reader.Error().empty()) {
        Common::InvokeSafe(progress, 1.0f);
        throw Exception(reader.Error());
    }
    co_return std::make_shared<const Bytes>(reader.TakeBytes());
}

/// A package entry without an archive location is read through its package address.
Task<BundlePtr> ReadBundle(CacheInfo record, Engine::ThreadPriority, OnProgress progress) {
    const auto read = std::make_shared<std::atomic<float>>(0.0f);
    const auto load =
        Engine::AssetBundle::LoadFromFileAsync(record.IsZipEntry() ? record.ZipPath : record.Path, record.Offset, read);
    while (!load.IsCompleted()) {
        Common::InvokeSafe(progress, read->load());
        co_await Engine::NextFrame();
    }
    auto bundle = load.Result();
    co_return bundle ? bundle : throw Exception(fmt::format("Loading the asset bundle at '{}' failed", record.Path));
}

template <typename T>
Task<> AnswerWith(Task<T> read, std::shared_ptr<RestoreFileOperation> restore, OnResponseOf<T> response) {
    std::optional<ObjectResponse<T>> answer;
    try {
        answer.emplace(co_await read);
        restore->Dispose();
    } catch (...) {
        answer.emplace(std::current_exception());
    }
    restore.reset();
    response(*answer);
}

}  // namespace

FileInfo FileCacheFileInfoProvider::GetFileInfo(const LoadableContent& content) const {
    auto folder = Text::ToLower(content.ClassName());
    for (const auto word : ServiceWords) {
        folder = Text::Replace(folder, word, "");
    }
    return {Fs::path(folder + "s") / content.GetKey(), content.HashCode(), content.MD5(), content.CustomInfo};
}

FileCache::FileCache(const std::string& folder, Engine::ThreadPriority priority, FileCacheMode mode,
                     std::string forcedExtension)
    : _directory(Fs::absolute(folder).lexically_normal()),
      _streamingAssetsPath(Engine::App().StreamingAssetsPath),
      _forcedExtension(std::move(forcedExtension)),
      _threadPriority(priority),
      _isStreamingAssetsFolder(
          Comparable(WithSeparator(folder)).starts_with(Comparable(WithSeparator(_streamingAssetsPath)))),
      _isPackage(_isStreamingAssetsFolder && _streamingAssetsPath.starts_with(PackageScheme)) {
    CacheFolder = WithSeparator(_isPackage ? folder : _directory);
    if (mode != FileCacheMode::ReadOnly && IsWritable()) {
        CacheMode = FileCacheMode::ReadWrite;
    } else if (mode == FileCacheMode::ReadWrite) {
        throw Exception(fmt::format("File cache directory: '{}' in ReadOnly mode", CacheFolder));
    }
}

void FileCache::Initialize(bool checkHashes) {
    {
        const std::lock_guard lock(_mutex);
        _cachedFiles.clear();
    }
    _isPackage ? ScanPackage() : ScanFolder(checkHashes && !_isStreamingAssetsFolder);
}

bool FileCache::Contains(const FileInfo& file) const {
    return Find(file).has_value();
}

void FileCache::Add(const std::string& sourcePath, const FileInfo& file, bool isExternal) {
    if (CacheMode == FileCacheMode::ReadOnly && !isExternal) {
        throw Exception(fmt::format("File cache '{}' in ReadOnly mode", CacheFolder));
    }
    if (Contains(file)) {
        return;
    }
    const CacheInfo record{.Path = isExternal ? sourcePath : GetCachePath(file),
                           .FileInfoPath = file.Path,
                           .HashCode = file.HashCode,
                           .MD5 = file.MD5,
                           .IsExternal = isExternal};
    Remove({.Path = file.Path});
    if (!isExternal) {
        FileTools::CreateDirectory(Fs::path(record.Path).parent_path());
        if (std::error_code error; Fs::rename(sourcePath, record.Path, error), error) {
            // The source may lie on another file system.
            copy_file(sourcePath, record.Path, Fs::copy_options::overwrite_existing);
            Fs::remove(sourcePath);
        }
        ConverterController.ConvertFile(record);
    }
    const std::lock_guard lock(_mutex);
    _cachedFiles[file.Path] = record;
}

template <typename T, typename Read>
void FileCache::Load(const FileInfo& file, OnProgress progress, OnResponseOf<T> response, Read read) {
    const auto record = Find(file);
    if (!record) {
        return response(Failure(
            fmt::format("File cache doesn't contains file '{}' with version code '{}'", file.Path, file.HashCode)));
    }
    Common::InvokeSafe(progress, 0.0f);
    const std::shared_ptr restore = ConverterController.StartRestoreFile(*record);
    if (!restore->IsReadable()) {
        restore->Dispose();
        return response(Failure(fmt::format("Can't restore file '{}'", record->Path)));
    }
    Common::CoroutineManager::StartCoroutineInMainThread(
        [=, priority = _threadPriority] { return AnswerWith(read(*record, priority, progress), restore, response); });
}

void FileCache::LoadData(const FileInfo& file, OnProgress progress, OnResponseOf<BytesPtr> response) {
    Load(file, std::move(progress), std::move(response), ReadData);
}

void FileCache::LoadBundle(const FileInfo& file, OnProgress progress, OnResponseOf<BundlePtr> response) {
    Load(file, std::move(progress), std::move(response), ReadBundle);
}

std::string FileCache::GetCachePath(const FileInfo& file) const {
    if (const auto record = Find(file)) {
        return record->Path;
    }
    const bool hasOwnDigest = !file.MD5.empty() && file.MD5 != file.HashCode;
    return PathInCache(CacheFolder,
                       fmt::format("{}{}{}{}{}{}", file.Path, HashCodeDelimiter, file.HashCode,
                                   hasOwnDigest ? MD5Delimiter : "", hasOwnDigest ? file.MD5 : "", _forcedExtension));
}

std::optional<CacheInfo> FileCache::GetCachedVersion(const FileInfo& file) const {
    const std::lock_guard lock(_mutex);
    const auto found = _cachedFiles.find(file.Path);
    return found == _cachedFiles.end() ? std::nullopt : std::optional(found->second);
}

bool FileCache::Remove(const FileInfo& file) {
    const auto record = GetCachedVersion(file);
    if (CacheMode == FileCacheMode::ReadOnly || !record || record->IsExternal ||
        (!file.HashCode.empty() && file.HashCode != record->HashCode)) {
        return false;
    }
    if (std::error_code error; Fs::remove(record->Path, error), error) {
        return false;
    }
    const std::lock_guard lock(_mutex);
    _cachedFiles.erase(file.Path);
    return true;
}

bool FileCache::IsWritable() const {
    if (_isPackage) {
        return false;
    }
    try {
        const auto probe = CacheFolder + "tst.txt";
        FileTools::CreateStreamWriter(probe).close();
        return Fs::remove(probe);
    } catch (const std::exception&) {
        return false;
    }
}

void FileCache::ScanFolder(bool checkHashes) {
    // Listed first, since checking a file may make and delete others.
    std::vector<std::string> paths;
    std::error_code error;
    for (Fs::recursive_directory_iterator entry(_directory, Fs::directory_options::skip_permission_denied, error), end;
         !error && entry != end; entry.increment(error)) {
        if (FileTools::IsFileExists(*entry) && entry->path().extension() != ".meta") {
            paths.push_back(entry->path());
        }
    }
    std::ranges::sort(paths);
    for (const auto& path : paths) {
        if (const auto record = ParseName(path)) {
            Index(*record, checkHashes);
        }
    }
}

void FileCache::ScanPackage() {
    try {
        const auto lastSlash = _streamingAssetsPath.rfind('/');
        const auto archive = _streamingAssetsPath.substr(PackageScheme.size(), lastSlash - 1 - PackageScheme.size());
        const auto entryPrefix = CacheFolder.substr(lastSlash + 1);
        ScanArchive(archive, CacheFolder, entryPrefix, false);

        const auto patch = Text::Replace(archive, "/main.", "/patch.");
        if (CacheFolder.find("/obb/") != std::string::npos && patch != archive && FileTools::IsFileExists(patch)) {
            ScanArchive(patch, Text::Replace(CacheFolder, "/main.", "/patch."), entryPrefix, true);
        }
    } catch (const std::exception& error) {
        Engine::Log::Error(
            fmt::format("File chache initialization from streaming assets folder failed: {}", error.what()));
        Engine::Log::Exception(std::current_exception());
    }
}

void FileCache::ScanArchive(const std::string& archive, const std::string& folder, const std::string& entryPrefix,
                            bool isReadInPlace) {
    const Common::ZipHeaderReader directory(archive);
    std::ifstream stream(archive, std::ios::binary);
    for (const auto& entry : directory.Entries()) {
        const bool isInside = entry.IsFile() && entry.Name.starts_with(entryPrefix);
        if (auto record = isInside ? ParseName(folder + entry.Name.substr(entryPrefix.size())) : std::nullopt) {
            if (isReadInPlace) {
                record->SetAsZipSource(archive, Common::ZipHeaderReader::DataOffset(stream, entry));
            }
            Index(*record, false);
        }
    }
}

std::optional<CacheInfo> FileCache::ParseName(const std::string& path) const {
    auto delimiter = path.find(HashCodeDelimiter);
    delimiter = delimiter == path.npos ? path.find(OldHashCodeDelimiter) : delimiter;
    if (delimiter == path.npos) {
        return std::nullopt;
    }
    auto prefix = path.substr(0, delimiter);
    if (_isPackage) {
        prefix = Text::Replace(prefix, "/patch.", "/main.");
    }
    auto rest = path.substr(delimiter + HashCodeDelimiter.size());
    rest = rest.starts_with('.') ? rest : rest.substr(0, rest.find('.'));
    const auto digest = rest.find(MD5Delimiter);
    return CacheInfo{.Path = path,
                     .FileInfoPath = Text::Replace(prefix, CacheFolder, ""),
                     .HashCode = rest.substr(0, digest),
                     .MD5 = digest == rest.npos ? rest : rest.substr(digest + MD5Delimiter.size())};
}

void FileCache::Index(const CacheInfo& record, bool checkHash) {
    try {
        if (checkHash && !record.MD5.empty() && !MatchesDigest(record)) {
            const bool isDeleted = CacheMode != FileCacheMode::ReadOnly && Fs::remove(record.Path);
            throw Exception(
                fmt::format("File '{}' has incorrect MD5-hash.{}", record.Path, isDeleted ? " File deleted." : ""));
        }
        if (const std::lock_guard lock(_mutex); !_cachedFiles.emplace(record.FileInfoPath, record).second) {
            throw ArgumentException("An item with the same key has already been added. Key: " + record.FileInfoPath);
        }
    } catch (...) {
        Engine::Log::Exception(std::current_exception());
    }
}

bool FileCache::MatchesDigest(const CacheInfo& record) const {
    const auto restore = ConverterController.StartRestoreFile(record);
    const bool matches = restore->IsReadable() && Common::MD5::CalculateFileMD5(record.Path) == record.MD5;
    restore->Dispose();
    return matches;
}

std::optional<CacheInfo> FileCache::Find(const FileInfo& file) const {
    auto record = FileCache::GetCachedVersion(file);
    const bool isThere = record && (file.HashCode.empty() || file.HashCode == record->HashCode) &&
                         (record->IsExternal || _isStreamingAssetsFolder || FileTools::IsFileExists(record->Path));
    return isThere ? record : std::nullopt;
}

}  // namespace Korvath::Resources
