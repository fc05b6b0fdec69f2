#include "resources/loadable_content.h"

#include <fmt/core.h>

#include "common/uri.h"

namespace Korvath::Resources {

LoadableContent::LoadableContent(const std::string& downloadUrl)
    : LoadableContent(downloadUrl, Common::Uri::Parse(downloadUrl).GetUrlParam(HashCodeParam).value_or("")) {}

std::string LoadableContent::Identity() const {
    return fmt::format("{} {} {} {}{}{}", ClassName(), DownloadUrl.size(), _hashCode.size(), DownloadUrl, _hashCode,
                       GetKey());
}

ExternalContent::ExternalContent(const std::string& url) : CustomLoadableContent({}, url, {}) {
    try {
        const auto uri = Common::Uri::Parse(url);
        ContentKey = uri.LocalPath().substr(uri.Path.starts_with('/') ? 1 : 0);
        SetHashCode(uri.GetUrlParam(HashCodeParam).value_or(""));
    } catch (const Common::UriFormatException& error) {
        throw Exception(fmt::format("Can't get url path and version code from url '{}' : {}", url, error.what()),
                        std::current_exception());
    }
}

}  // namespace Korvath::Resources
