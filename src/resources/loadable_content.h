#pragma once

#include <memory>
#include <string>

#include "platform/ordered_map.h"

namespace Korvath::Resources {

using CustomInfoMap = OrderedMap<std::string, std::string>;

/// One version of something that can be downloaded and cached. An empty text is an absent one.
class LoadableContent {
public:
    static constexpr std::string_view HashCodeParam = "hashCode";

    LoadableContent(std::string downloadUrl, std::string version)
        : DownloadUrl(std::move(downloadUrl)), _hashCode(std::move(version)) {}
    /// Takes the version from the URL's "hashCode" parameter. Throws `UriFormatException`.
    explicit LoadableContent(const std::string& downloadUrl);
    virtual ~LoadableContent() = default;

    std::string DownloadUrl;
    CustomInfoMap CustomInfo;

    /// The version.
    [[nodiscard]] const std::string& HashCode() const { return _hashCode; }
    virtual void SetHashCode(std::string version) { _hashCode = std::move(version); }
    [[nodiscard]] const std::string& MD5() const { return _md5; }
    void SetMD5(std::string md5) { _md5 = std::move(md5); }
    void SetCustomInfo(const std::string& key, std::string value) { CustomInfo.Set(key, std::move(value)); }

    [[nodiscard]] virtual std::string GetKey() const = 0;
    /// The short name of its class, after which its cache folder is named.
    [[nodiscard]] virtual std::string_view ClassName() const = 0;

    /// By class, URL, version and key.
    bool operator==(const LoadableContent& other) const { return Identity() == other.Identity(); }
    /// A text that equal contents share, to key maps by.
    [[nodiscard]] std::string Identity() const;
    /// Of the URL, the version, the digest and the key, so two equal contents may differ in it by their digests.
    [[nodiscard]] std::int32_t GetHashCode() const;

private:
    std::string _hashCode;
    std::string _md5;
};

using ContentPtr = std::shared_ptr<const LoadableContent>;

/// Content under a key of the caller's choice.
class CustomLoadableContent : public LoadableContent {
public:
    CustomLoadableContent(std::string key, std::string downloadUrl, std::string version)
        : LoadableContent(std::move(downloadUrl), std::move(version)), ContentKey(std::move(key)) {}
    CustomLoadableContent(std::string key, const std::string& downloadUrl)
        : LoadableContent(downloadUrl), ContentKey(std::move(key)) {}

    std::string ContentKey;

    [[nodiscard]] std::string GetKey() const override { return ContentKey; }
    [[nodiscard]] std::string_view ClassName() const override { return "CustomLoadableContent"; }
};

/// Content known by its URL alone, whose path is its key.
class ExternalContent final : public CustomLoadableContent {
public:
    explicit ExternalContent(const std::string& url);

    [[nodiscard]] std::string_view ClassName() const override { return "ExternalContent"; }
};

/// Content whose version is its digest: setting the one sets the other.
class ManageableContent : public LoadableContent {
public:
    ManageableContent(std::string downloadUrl, std::string version)
        : LoadableContent(std::move(downloadUrl), std::move(version)) {
        SetMD5(HashCode());
    }
    explicit ManageableContent(const std::string& downloadUrl) : LoadableContent(downloadUrl) { SetMD5(HashCode()); }

    void SetHashCode(std::string version) override {
        SetMD5(version);
        LoadableContent::SetHashCode(std::move(version));
    }
};

}  // namespace Korvath::Resources
