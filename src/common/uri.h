#pragma once

#include <optional>
#include <string>

#include "platform/errors.h"

namespace Korvath::Common {

KORVATH_EXCEPTION(UriFormatException, FormatException);

/// The parts of an absolute URL, escaped as it holds them.
struct Uri {
    /// What it was made from.
    std::string Text;
    std::string Scheme;
    std::string Host;
    std::string Port;
    std::string Path;
    /// Without the "?".
    std::string Query;

    /// Throws `UriFormatException`.
    [[nodiscard]] static Uri Parse(std::string_view text);
    [[nodiscard]] static std::optional<Uri> TryParse(std::string_view text);

    /// Escapes what may not stand in a path, and leaves valid escapes as they are.
    [[nodiscard]] static std::string EscapePath(std::string_view path);

    /// The path, unescaped.
    [[nodiscard]] std::string LocalPath() const;
    [[nodiscard]] std::string PathAndQuery() const { return Query.empty() ? Path : Path + "?" + Query; }

    /// The first query parameter of exactly that name, not unescaped.
    [[nodiscard]] std::optional<std::string> GetUrlParam(std::string_view name) const;
};

}  // namespace Korvath::Common
