#include "common/uri.h"

#include <memory>

#include <curl/curl.h>
#include <fmt/core.h>

#include "platform/bytes.h"
#include "platform/text.h"

namespace Korvath::Common {
namespace {

/// The byte of the escape that starts at `text`, if one does.
std::optional<char> EscapeAt(std::string_view text) {
    const auto byte = text.size() >= 3 && text[0] == '%' ? TryFromHex(text.substr(1, 2)) : std::nullopt;
    return byte ? std::optional(static_cast<char>(byte->front())) : std::nullopt;
}

}  // namespace

Uri Uri::Parse(std::string_view text) {
    const std::unique_ptr<CURLU, void (*)(CURLU*)> url(curl_url(), curl_url_cleanup);
    Uri uri{.Text = std::string(text)};
    const auto result = text.find('\0') != text.npos ? CURLUE_MALFORMED_INPUT
                                                     : curl_url_set(url.get(), CURLUPART_URL, uri.Text.c_str(),
                                                                    CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE);
    if (result != CURLUE_OK) {
        throw UriFormatException(fmt::format("Invalid URI: {}", curl_url_strerror(result)));
    }
    for (const auto& [kind, part] : {std::pair(CURLUPART_SCHEME, &uri.Scheme),
                                     {CURLUPART_HOST, &uri.Host},
                                     {CURLUPART_PORT, &uri.Port},
                                     {CURLUPART_PATH, &uri.Path},
                                     {CURLUPART_QUERY, &uri.Query}}) {
        if (char* value = nullptr; curl_url_get(url.get(), kind, &value, 0) == CURLUE_OK) {
            *part = value;
            curl_free(value);
        }
    }
    return uri;
}

std::optional<Uri> Uri::TryParse(std::string_view text) {
    try {
        return Parse(text);
    } catch (const UriFormatException&) {
        return std::nullopt;
    }
}

std::string Uri::EscapePath(std::string_view path) {
    constexpr std::string_view reserved = "\"#%<>?[\\]^`{|}";
    std::string escaped;
    for (; !path.empty(); path.remove_prefix(1)) {
        const auto byte = static_cast<unsigned char>(path[0]);
        const bool isPlain = byte > ' ' && byte < 0x7F && reserved.find(path[0]) == reserved.npos;
        escaped += isPlain || EscapeAt(path) ? std::string(1, path[0]) : fmt::format("%{:02X}", byte);
    }
    return escaped;
}

std::string Uri::LocalPath() const {
    std::string local;
    for (std::string_view rest = Path; !rest.empty();) {
        const auto escaped = EscapeAt(rest);
        local += escaped.value_or(rest[0]);
        rest.remove_prefix(escaped ? 3 : 1);
    }
    return local;
}

std::optional<std::string> Uri::GetUrlParam(std::string_view name) const {
    for (const auto& piece : Text::Split(Query, '&')) {
        if (const auto sides = Text::Split(piece, '='); sides.size() >= 2 && sides[0] == name) {
            return sides[1];
        }
    }
    return std::nullopt;
}

}  // namespace Korvath::Common
