#include "resources/cache/file_cache_utils.h"

#include <filesystem>

#include "platform/guid.h"

namespace Korvath::Resources::FileCacheUtils {

std::vector<ContentPtr> RemoveOldContent(IFileCache& cache, const IFileCacheFileInfoProvider& provider,
                                         const std::vector<ContentPtr>& oldContents,
                                         const std::vector<ContentPtr>& newContents, bool removeOldVersions) {
    std::unordered_map<std::string, std::string> newVersions;
    for (const auto& content : newContents) {
        newVersions[content->GetKey()] = content->HashCode();
    }
    std::vector<ContentPtr> removed;
    for (const auto& content : oldContents) {
        const auto successor = newVersions.find(content->GetKey());
        const bool stays =
            successor != newVersions.end() && (!removeOldVersions || successor->second == content->HashCode());
        if (!stays && cache.Remove(provider.GetFileInfo(*content))) {
            removed.push_back(content);
        }
    }
    return removed;
}

void Copy(const IFileCache& source, IFileCache& target, const FileInfo& file) {
    // Adding moves a file, so it is given a copy.
    const auto copy = std::filesystem::path(target.GetCacheFolder()) / Guid::NewGuid().ToDigits();
    const ScopeExit removeCopy([&] {
        std::error_code ignored;
        remove(copy, ignored);
    });
    copy_file(source.GetCachePath(file), copy);
    target.Add(copy, file, false);
}

void Copy(const IFileCache& source, IFileCache& target, const LoadableContent& content,
          const IFileCacheFileInfoProvider& provider) {
    Copy(source, target, provider.GetFileInfo(content));
}

void Copy(const IFileCache& source, IFileCache& target, const std::vector<ContentPtr>& contents,
          const IFileCacheFileInfoProvider& provider) {
    for (const auto& content : contents) {
        Copy(source, target, *content, provider);
    }
}

}  // namespace Korvath::Resources::FileCacheUtils
