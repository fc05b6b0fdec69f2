/*
 * Opens the store in a data folder for one query and takes the first column of its last row, or 0
 * without rows.
 */
#include "host/server/support/stored_counts.h"

namespace Korvath::Testing {

int CountIn(const std::filesystem::path& folder, Server::Sql query) {
    Server::Database database(folder / "players.sqlite", "SELECT 1");
    int count = 0;
    database.Run(query, {}, [&](const Server::Row& row) { count = row.Int(0); });
    return count;
}

int NewPlayersKept(const std::filesystem::path& folder) {
    return CountIn(folder, "SELECT count(*) FROM new_players");
}

}  // namespace Korvath::Testing
