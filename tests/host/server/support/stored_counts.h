#pragma once

#include <filesystem>

#include "host/server/storage/database.h"

namespace Korvath::Testing {

/// What `query` counts in the store of a data folder that no server has open.
[[nodiscard]] int CountIn(const std::filesystem::path& folder, Server::Sql query);
[[nodiscard]] int NewPlayersKept(const std::filesystem::path& folder);

}  // namespace Korvath::Testing
