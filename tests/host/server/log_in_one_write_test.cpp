#include "host/server/storage/log_in_one_write.h"

#include <map>
#include <random>

#include <gmock/gmock.h>
#include <sqlite3.h>

#include "host/server/storage/database.h"
#include "host/server/support/crash_copy.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

using Rows = std::map<std::int64_t, std::string>;

/// What a copy of the files as the system holds them reads through the system's own layer: what a server started again
/// after being killed would find.
Rows ReadAsTheSystemHoldsIt(const std::filesystem::path& file, const std::filesystem::path& copies) {
    sqlite3* connection = nullptr;
    EXPECT_EQ(sqlite3_open_v2(Testing::CopyAsACrashLeavesIt(file, copies).c_str(), &connection, SQLITE_OPEN_READWRITE,
                              nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(connection, "SELECT key, value FROM rows", -1, &statement, nullptr), SQLITE_OK);
    Rows rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        rows[sqlite3_column_int64(statement, 0)] =
            std::string(static_cast<const char*>(sqlite3_column_blob(statement, 1)),
                        static_cast<std::size_t>(sqlite3_column_bytes(statement, 1)));
    }
    sqlite3_finalize(statement);
    sqlite3_close(connection);
    return rows;
}

struct Failed {};

TEST(LogInOneWrite, EveryChangeHasReachedTheSystemWhenItsCallReturnsAndNothingRolledBackHas) {
    const Testing::TempFolder folder;
    const auto file = folder / "store.sqlite";
    Database database(file, "CREATE TABLE IF NOT EXISTS rows (key INTEGER PRIMARY KEY, value BLOB NOT NULL)");
    // The store holds what a transaction changes in memory until it ends; let go with a page cache of 1.2 MB, the
    // larger transactions write pages into the log before they commit, and read them back.
    database.Run("PRAGMA cache_size = 300");
    database.Run("PRAGMA cache_spill = ON");
    std::mt19937 random(30);
    const auto draw = [&](int below) { return static_cast<int>(random() % static_cast<unsigned>(below)); };
    const auto value = [&] {
        // Mostly a frame or a few, now and then more than the log holds back at once.
        const int size = draw(20) == 0 ? 300'000 + draw(100'000) : draw(3) == 0 ? draw(40'000) : draw(2'000);
        std::string text(static_cast<std::size_t>(size), '\0');
        for (auto& c : text) {
            c = static_cast<char>(random());
        }
        return text;
    };
    const auto change = [&](Rows& rows) {
        const std::int64_t key = draw(200);
        if (draw(4) == 0) {
            database.Run("DELETE FROM rows WHERE key = ?", {key});
            rows.erase(key);
            return;
        }
        const auto text = value();
        database.Run("REPLACE INTO rows VALUES (?, ?)", {key, AsBytes(text)});
        rows[key] = text;
    };
    const auto changes = [&](Rows& rows) {
        for (int count = 1 + draw(30); count > 0; --count) {
            change(rows);
        }
    };

    Rows kept;
    for (int round = 0; round < 80; ++round) {
        switch (draw(5)) {
            case 0: change(kept); break;
            case 1: {
                auto after = kept;
                database.Transact([&] { changes(after); });
                kept = after;
                break;
            }
            case 2: {
                auto undone = kept;
                EXPECT_THROW(database.Transact([&] {
                    changes(undone);
                    throw Failed();
                }),
                             Failed);
                break;
            }
            case 3: {
                auto after = kept;
                database.Transact([&] {
                    changes(after);
                    auto undone = after;
                    EXPECT_THROW(database.Transact([&] {
                        changes(undone);
                        throw Failed();
                    }),
                                 Failed);
                    changes(after);
                });
                kept = after;
                break;
            }
            default: database.Run("PRAGMA wal_checkpoint(TRUNCATE)");
        }
        const auto found = ReadAsTheSystemHoldsIt(file, folder / "copy");
        ASSERT_TRUE(found == kept) << "after round " << round << ": " << found.size() << " rows found, " << kept.size()
                                   << " kept";
    }
}

}  // namespace
}  // namespace Korvath::Server
