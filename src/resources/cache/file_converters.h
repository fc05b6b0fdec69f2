#pragma once

#include <map>

#include "resources/content_sources.h"

namespace Korvath::Resources {

/// Turns a cached file into the form in which it is kept, and back, in place.
class IFileConverter {
public:
    virtual ~IFileConverter() = default;

    virtual void ConvertFile(const std::string& path) const = 0;
    virtual void RestoreFile(const std::string& path) const = 0;
    [[nodiscard]] virtual std::string_view ClassName() const = 0;
};

class Base64FileConverter final : public IFileConverter {
public:
    void ConvertFile(const std::string& path) const override;
    void RestoreFile(const std::string& path) const override;
    [[nodiscard]] std::string_view ClassName() const override { return "Base64FileConverter"; }
};

/// Keeps a cached file in its plain form until it is disposed. Operations on one file share one restore.
class RestoreFileOperation final : public IDisposable {
public:
    /// Nothing is done without a converter. A failure is logged.
    RestoreFileOperation(const IFileConverter* converter, std::string path);
    RestoreFileOperation(const RestoreFileOperation&) = delete;
    RestoreFileOperation& operator=(const RestoreFileOperation&) = delete;
    ~RestoreFileOperation() override;

    [[nodiscard]] bool RestoreRequired() const { return _isRequired; }
    [[nodiscard]] bool Success() const { return _hasSucceeded; }
    /// Whether the file now holds the content.
    [[nodiscard]] bool IsReadable() const { return !_isRequired || _hasSucceeded; }

    void Dispose() override;

private:
    std::string _path;
    bool _isRequired;
    bool _hasSucceeded = false;
    bool _isOpen;
};

/// Picks the converter for a cached file: that of the shortest pattern with which its key begins, whatever the case.
/// Bind the converters before the cache is shared.
class FileCacheConverterController {
public:
    void SetConvertor(std::string_view contentTypeFolder, std::shared_ptr<const IFileConverter> fileConverter);
    /// Null when none is bound.
    [[nodiscard]] const IFileConverter* GetConverter(std::string_view contentTypeFolder) const;
    [[nodiscard]] bool ContainsConverter(std::string_view contentTypeFolder) const {
        return GetConverter(contentTypeFolder) != nullptr;
    }

    // False for an external file and for one without a converter.
    bool ConvertFile(const CacheInfo& cacheInfo) const;
    bool RestoreFile(const CacheInfo& cacheInfo) const;

    [[nodiscard]] std::unique_ptr<RestoreFileOperation> StartRestoreFile(const CacheInfo& cacheInfo) const;

private:
    [[nodiscard]] const IFileConverter* Match(const CacheInfo& cacheInfo) const;

    /// Of two patterns that both match, one begins the other, so the shorter sorts first.
    std::map<std::string, std::shared_ptr<const IFileConverter>> _converters;
};

}  // namespace Korvath::Resources
