/*
 * Fills a new table from the current one, drops that, and gives the new table its name before
 * marking the store as version 2.
 */
#include "host/server/support/earlier_layouts.h"

namespace Korvath::Testing {

void KeepTransactionsAsSecondLayout(Server::Database& database) {
    database.Run(
        "CREATE TABLE earlier (sequence INTEGER PRIMARY KEY, player TEXT NOT NULL, id TEXT NOT NULL, version_before "
        "INTEGER NOT NULL, version_after INTEGER NOT NULL, created_at INTEGER NOT NULL, events BLOB NOT NULL, "
        "attributes BLOB NOT NULL)");
    // `sequence` is left out, so SQLite numbers the rows as they go in, player by player and by
    // time within each.
    database.Run(
        "INSERT INTO earlier (player, id, version_before, version_after, created_at, events, attributes) SELECT "
        "player, "
        "id, version_before, version_after, created_at, events, attributes FROM transactions ORDER BY player, "
        "created_at");
    database.Run("DROP TABLE transactions");
    database.Run("ALTER TABLE earlier RENAME TO transactions");
    database.Run("PRAGMA user_version = 2");
}

}  // namespace Korvath::Testing
