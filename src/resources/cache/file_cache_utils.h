#pragma once

#include "resources/content_sources.h"

namespace Korvath::Resources::FileCacheUtils {

/// Removes the old contents whose key is gone, and with `removeOldVersions` also those whose version has changed.
/// Returns those that it removed.
std::vector<ContentPtr> RemoveOldContent(IFileCache& cache, const IFileCacheFileInfoProvider& provider,
                                         const std::vector<ContentPtr>& oldContents,
                                         const std::vector<ContentPtr>& newContents, bool removeOldVersions);

// The source keeps its file.
void Copy(const IFileCache& source, IFileCache& target, const FileInfo& file);
void Copy(const IFileCache& source, IFileCache& target, const LoadableContent& content,
          const IFileCacheFileInfoProvider& provider);
void Copy(const IFileCache& source, IFileCache& target, const std::vector<ContentPtr>& contents,
          const IFileCacheFileInfoProvider& provider);

}  // namespace Korvath::Resources::FileCacheUtils
