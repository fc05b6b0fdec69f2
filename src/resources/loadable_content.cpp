/*
 * Derives version, key, identity and hash of a content from its URL and its other texts.
 */
#include "resources/loadable_content.h"

#include <fmt/core.h>

#include "common/uri.h"

namespace Korvath::Resources {

LoadableContent::LoadableContent(const std::string& downloadUrl)
    : LoadableContent(downloadUrl, Common::Uri::Parse(downloadUrl).GetUrlParam(HashCodeParam).value_or("")) {}

std::string LoadableContent::Identity() const {
    // The lengths keep neighbouring texts apart: URL "ab" with version "c" gives 2 1, while "a"
    // with "bc" gives 1 2. The key comes last and needs none.
    return fmt::format("{} {} {} {}{}{}", ClassName(), DownloadUrl.size(), _hashCode.size(), DownloadUrl, _hashCode,
                       GetKey());
}

namespace {

/// 0 for an empty text, which stands for an absent one.
std::uint32_t TextHash(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (const char letter : text) {
        // Without the cast, letters above 127 would be sign-extended where char is signed, and
        // hashes would differ between platforms.
        hash = (hash ^ static_cast<std::uint8_t>(letter)) * 16777619u;
    }
    return text.empty() ? 0 : hash;
}

}  // namespace

std::int32_t LoadableContent::GetHashCode() const {
    // Unsigned, so that it wraps as 32-bit signed arithmetic would.
    constexpr std::uint32_t factor = 397;
    auto hash = TextHash(DownloadUrl);
    for (const auto part : {std::string_view(_hashCode), std::string_view(_md5)}) {
        hash = hash * factor ^ TextHash(part);
    }
    return static_cast<std::int32_t>(hash * factor ^ TextHash(GetKey()));
}

ExternalContent::ExternalContent(const std::string& url) : CustomLoadableContent({}, url, {}) {
    try {
        const auto uri = Common::Uri::Parse(url);
        // A path of "/a/b.png" gives the key "a/b.png". The base was built with an empty key and
        // version so that parsing happens inside this try.
        ContentKey = uri.LocalPath().substr(uri.Path.starts_with('/') ? 1 : 0);
        SetHashCode(uri.GetUrlParam(HashCodeParam).value_or(""));
    } catch (const Common::UriFormatException& error) {
        throw Exception(fmt::format("Can't get url path and version code from url '{}' : {}", url, error.what()),
                        std::current_exception());
    }
}

}  // namespace Korvath::Resources
