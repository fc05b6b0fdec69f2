#pragma once

#include "backend/model/catalog/catalog_data.h"

namespace Korvath::Server::CatalogFiles {

/// Reads the text of one file. Throws `Backend::CatalogException` with the path to the faulty member.
[[nodiscard]] Backend::CatalogData ReadPart(std::string_view fileName, std::string_view text);

}  // namespace Korvath::Server::CatalogFiles
