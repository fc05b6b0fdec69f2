#include "resources/cache/composed_caches.h"

namespace Korvath::Resources {

using Engine::ThreadPriority;

CompositeFileCache::CompositeFileCache(const std::string& folder, const std::vector<std::string>& groups,
                                       ThreadPriority priority, FileCacheMode mode, const std::string& forcedExtension)
    : DefaultFileCache(std::make_shared<FileCache>(folder, priority, mode, forcedExtension)) {
    for (const auto& group : groups) {
        CacheParts.Set(group, std::make_shared<FileCache>(PathInCache(folder, group), priority, mode, forcedExtension));
    }
}

void CompositeFileCache::Initialize(bool checkHashes) {
    DefaultFileCache->Initialize(checkHashes);
    for (const auto& [group, part] : CacheParts) {
        part->Initialize(checkHashes);
    }
}

void CompositeFileCache::Add(const std::string& sourcePath, const FileInfo& file, bool isExternal) {
    Home(file).Add(sourcePath, file, isExternal);
}

void CompositeFileCache::LoadData(const FileInfo& file, OnProgress progress, OnResponseOf<BytesPtr> response) {
    Serving(file).LoadData(file, std::move(progress), std::move(response));
}

void CompositeFileCache::LoadBundle(const FileInfo& file, OnProgress progress, OnResponseOf<BundlePtr> response) {
    Serving(file).LoadBundle(file, std::move(progress), std::move(response));
}

std::optional<CacheInfo> CompositeFileCache::GetCachedVersion(const FileInfo& file) const {
    const auto record = Home(file).GetCachedVersion(file);
    return record ? record : DefaultFileCache->GetCachedVersion(file);
}

FileCache& CompositeFileCache::Home(const FileInfo& file) const {
    const auto* part = CacheParts.Find(file.GetCustomInfo(GroupKey).value_or(""));
    return part ? **part : *DefaultFileCache;
}

FileCache* CompositeFileCache::Containing(const FileInfo& file) const {
    if (auto& home = Home(file); home.Contains(file)) {
        return &home;
    }
    if (AllowUseDefaultFileCacheVersion && DefaultFileCache->Contains({.Path = file.Path})) {
        file.HashCode.clear();
        return DefaultFileCache.get();
    }
    return nullptr;
}

FileCache& CompositeFileCache::Serving(const FileInfo& file) const {
    auto* containing = Containing(file);
    return containing ? *containing : *DefaultFileCache;
}

ReadWriteFileCache::ReadWriteFileCache(const std::string& readFolder, const std::string& writeFolder,
                                       const InitFileCacheInstance& create, ThreadPriority priority)
    : FileCache(readFolder, ThreadPriority::Normal, FileCacheMode::Automatic),
      ReadFileCache(create(readFolder, FileCacheMode::ReadOnly, priority)),
      WriteFileCache(create(writeFolder, FileCacheMode::ReadWrite, priority)) {}

std::shared_ptr<FileCache> ReadWriteFileCache::GetFileCache(const std::string& readFolder,
                                                            const std::string& writeFolder,
                                                            const InitFileCacheInstance& create,
                                                            ThreadPriority priority) {
    try {
        return create(readFolder, FileCacheMode::ReadWrite, priority);
    } catch (const std::exception&) {
        return std::make_shared<ReadWriteFileCache>(readFolder, writeFolder, create, priority);
    }
}

void ReadWriteFileCache::Initialize(bool checkHashes) {
    ReadFileCache->Initialize(checkHashes);
    WriteFileCache->Initialize(checkHashes);
}

void ReadWriteFileCache::Add(const std::string& sourcePath, const FileInfo& file, bool isExternal) {
    WriteFileCache->Add(sourcePath, file, isExternal);
}

void ReadWriteFileCache::LoadData(const FileInfo& file, OnProgress progress, OnResponseOf<BytesPtr> response) {
    Serving(file).LoadData(file, std::move(progress), std::move(response));
}

void ReadWriteFileCache::LoadBundle(const FileInfo& file, OnProgress progress, OnResponseOf<BundlePtr> response) {
    Serving(file).LoadBundle(file, std::move(progress), std::move(response));
}

std::optional<CacheInfo> ReadWriteFileCache::GetCachedVersion(const FileInfo& file) const {
    const auto record = WriteFileCache->GetCachedVersion(file);
    return record ? record : ReadFileCache->GetCachedVersion(file);
}

FileCache& ReadWriteFileCache::Serving(const FileInfo& file) const {
    return WriteFileCache->Contains(file) ? *WriteFileCache : *ReadFileCache;
}

namespace FileCacheFactory {

std::shared_ptr<FileCache> CreateFileCache(const std::string& folder, ThreadPriority priority, FileCacheMode mode) {
    return std::make_shared<FileCache>(folder, priority, mode);
}

std::shared_ptr<ReadWriteFileCache> CreateReadWriteFileCache(const std::string& readFolder,
                                                             const std::string& writeFolder,
                                                             const InitFileCacheInstance& create,
                                                             ThreadPriority priority) {
    return std::make_shared<ReadWriteFileCache>(readFolder, writeFolder, create, priority);
}

std::shared_ptr<CompositeFileCache> CreateCompositeFileCache(const std::string& folder,
                                                             const std::vector<std::string>& groups,
                                                             ThreadPriority priority, FileCacheMode mode) {
    return std::make_shared<CompositeFileCache>(folder, groups, priority, mode);
}

}  // namespace FileCacheFactory
}  // namespace Korvath::Resources
