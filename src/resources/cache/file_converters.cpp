#include "resources/cache/file_converters.h"

#include <fmt/core.h>

#include "common/file_tools.h"
#include "engine/log.h"
#include "platform/text.h"
#include "platform/unhandled.h"

namespace Korvath::Resources {
namespace {

namespace FileTools = Common::FileTools;

/// Blocks of whole base64 groups, so that each converts by itself.
constexpr std::size_t EncodedBlockSize = 81'920;
constexpr std::size_t PlainBlockSize = EncodedBlockSize / 4 * 3;

template <typename Transform>
void Rewrite(const std::string& path, const char* suffix, std::size_t blockSize, Transform transform) {
    auto output = FileTools::CreateStreamWriter(path + suffix);
    FileTools::ReadInBlocks(path, blockSize, [&](ByteView block) { output << transform(block); });
    output.close();
    std::filesystem::rename(path + suffix, path);
}

std::string PatternOf(std::string_view contentTypeFolder) {
    if (contentTypeFolder.empty()) {
        throw ArgumentNullException("The folder pattern is empty.", "contentTypeFolder");
    }
    return Text::ToLower(contentTypeFolder);
}

std::string BackupOf(const std::string& path) {
    return path + ".orig";
}

/// The files that are in their plain form now. Caches may overlap, so it spans the process.
struct Restores {
    struct Entry {
        int ReaderCount = 0;
        bool HasSucceeded = false;
    };

    std::mutex Mutex;
    std::map<std::string, Entry> ByPath;
};

Restores& OpenRestores() {
    static Immortal<Restores> restores;
    return *restores;
}

bool TryRestore(const IFileConverter& converter, const std::string& path) {
    try {
        copy_file(path, BackupOf(path), std::filesystem::copy_options::overwrite_existing);
        converter.RestoreFile(path);
        return true;
    } catch (...) {
        Engine::Log::Error(fmt::format("Can't restore file '{}' with '{}': {}", path, converter.ClassName(),
                                       Describe(std::current_exception())));
        return false;
    }
}

}  // namespace

void Base64FileConverter::ConvertFile(const std::string& path) const {
    Rewrite(path, ".enc", PlainBlockSize, ToBase64);
}

void Base64FileConverter::RestoreFile(const std::string& path) const {
    Rewrite(path, ".dec", EncodedBlockSize,
            [](ByteView block) { return std::string(AsText(FromBase64(AsText(block)))); });
}

RestoreFileOperation::RestoreFileOperation(const IFileConverter* converter, std::string path)
    : _path(std::move(path)), _isRequired(converter), _isOpen(converter) {
    if (converter) {
        const std::lock_guard lock(OpenRestores().Mutex);
        auto& restore = OpenRestores().ByPath[_path];
        if (restore.ReaderCount++ == 0) {
            restore.HasSucceeded = TryRestore(*converter, _path);
        }
        _hasSucceeded = restore.HasSucceeded;
    }
}

RestoreFileOperation::~RestoreFileOperation() {
    RunGuarded([this] { Dispose(); });
}

void RestoreFileOperation::Dispose() {
    if (!std::exchange(_isOpen, false)) {
        return;
    }
    const std::lock_guard lock(OpenRestores().Mutex);
    if (--OpenRestores().ByPath[_path].ReaderCount == 0) {
        OpenRestores().ByPath.erase(_path);
        if (FileTools::IsFileExists(BackupOf(_path))) {
            std::filesystem::rename(BackupOf(_path), _path);
        }
    }
}

void FileCacheConverterController::SetConvertor(std::string_view contentTypeFolder,
                                                std::shared_ptr<const IFileConverter> fileConverter) {
    auto pattern = PatternOf(contentTypeFolder);
    if (!fileConverter) {
        throw ArgumentNullException("There is no converter.", "fileConverter");
    }
    _converters[std::move(pattern)] = std::move(fileConverter);
}

const IFileConverter* FileCacheConverterController::GetConverter(std::string_view contentTypeFolder) const {
    const auto found = _converters.find(PatternOf(contentTypeFolder));
    return found == _converters.end() ? nullptr : found->second.get();
}

bool FileCacheConverterController::ConvertFile(const CacheInfo& cacheInfo) const {
    const auto* converter = Match(cacheInfo);
    if (converter) {
        converter->ConvertFile(cacheInfo.Path);
    }
    return converter != nullptr;
}

bool FileCacheConverterController::RestoreFile(const CacheInfo& cacheInfo) const {
    const auto* converter = Match(cacheInfo);
    if (converter) {
        converter->RestoreFile(cacheInfo.Path);
    }
    return converter != nullptr;
}

std::unique_ptr<RestoreFileOperation> FileCacheConverterController::StartRestoreFile(const CacheInfo& cacheInfo) const {
    return std::make_unique<RestoreFileOperation>(Match(cacheInfo), cacheInfo.Path);
}

const IFileConverter* FileCacheConverterController::Match(const CacheInfo& cacheInfo) const {
    const auto key = Text::ToLower(cacheInfo.FileInfoPath);
    for (const auto& [pattern, converter] : _converters) {
        if (!cacheInfo.IsExternal && key.starts_with(pattern)) {
            return converter.get();
        }
    }
    return nullptr;
}

}  // namespace Korvath::Resources
