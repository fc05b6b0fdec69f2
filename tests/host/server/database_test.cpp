#include "host/server/storage/database.h"

#include <map>
#include <random>

#include <gmock/gmock.h>

#include "host/server/support/crash_copy.h"
#include "support/temp_folder.h"

namespace Korvath::Server {
namespace {

constexpr Sql Schema = "CREATE TABLE IF NOT EXISTS rows (key INTEGER PRIMARY KEY, value BLOB NOT NULL)";

using Rows = std::map<std::int64_t, std::string>;

Rows Read(Database& database) {
    Rows rows;
    database.Run("SELECT key, value FROM rows", {},
                 [&](const Row& row) { rows[row.Long(0)] = std::string(row.Text(1)); });
    return rows;
}

/// What a server started again after being killed finds: the files as the system holds them, opened afresh.
Rows ReadAfterACrash(const std::filesystem::path& file, const std::filesystem::path& copies) {
    Database reopened(Testing::CopyAsACrashLeavesIt(file, copies), Schema);
    return Read(reopened);
}

struct Refused {};

/// A group of big changes whose refused request is rolled back after it changed more pages than the cache holds, with
/// the server's own page cache or one of 16 pages.
class BigGroup : public testing::TestWithParam<bool> {};

TEST_P(BigGroup, KeepsAllThatItCommittedAfterACrashThoughARequestWithinItWasRolledBack) {
    const Testing::TempFolder folder;
    const auto file = folder / "store.sqlite";
    Database database(file, Schema);
    if (GetParam()) {
        database.Run("PRAGMA cache_size = 16");
    }
    std::mt19937 random(30);
    const auto value = [&](std::size_t size) {
        std::string text(size, '\0');
        for (auto& c : text) {
            c = static_cast<char>(random());
        }
        return text;
    };
    const auto put = [&](Rows& rows, std::int64_t key, std::size_t size) {
        const auto text = value(size);
        database.Run("REPLACE INTO rows VALUES (?, ?)", {key, AsBytes(text)});
        rows[key] = text;
    };
    Rows kept;
    database.Transact([&] {
        for (std::int64_t key = 0; key < 200; ++key) {
            put(kept, key, 1'000);
        }
    });

    auto committed = kept;
    database.Transact([&] {
        // Players near the bound of 1 MB, a few small changes and one refused after it wrote 8 MB over them.
        put(committed, 1'000, 1'000'000);
        put(committed, 3, 100);
        auto undone = committed;
        EXPECT_THROW(database.Transact([&] {
            for (std::int64_t key = 0; key < 400; ++key) {
                put(undone, key % 250, 20'000);
            }
            throw Refused();
        }),
                     Refused);
        put(committed, 4, 100);
        put(committed, 1'001, 1'000'000);
    });

    ASSERT_EQ(Read(database), committed);
    const auto found = ReadAfterACrash(file, folder / "copy");
    EXPECT_EQ(found.size(), committed.size());
    EXPECT_TRUE(found == committed) << "a restarted server would answer from another state than the one committed";
}

TEST(Database, SyncsEachCommitToTheDiskThroughItsLog) {
    // A killed server leaves what the system holds, which every commit has reached however it is synced: only a power
    // cut, which no test can make, loses a commit that the disk did not have yet. So the settings are what is shown.
    const Testing::TempFolder folder;
    Database database(folder / "store.sqlite", Schema);
    std::string journal;
    int synchronous = -1;
    database.Run("PRAGMA journal_mode", {}, [&](const Row& row) { journal = std::string(row.Text(0)); });
    database.Run("PRAGMA synchronous", {}, [&](const Row& row) { synchronous = row.Int(0); });
    EXPECT_EQ(journal, "wal");
    // FULL: the log is synced at each commit, where NORMAL would sync it only at a checkpoint.
    EXPECT_EQ(synchronous, 2);
}

INSTANTIATE_TEST_SUITE_P(Database, BigGroup, testing::Bool(),
                         [](const auto& info) { return info.param ? "WithACacheOf16Pages" : "WithTheServersCache"; });

}  // namespace
}  // namespace Korvath::Server
