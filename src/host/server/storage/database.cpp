#include "host/server/storage/database.h"

#include <sqlite3.h>

#include "platform/disposable.h"
#include "platform/overloaded.h"

namespace Korvath::Server {

int Row::Int(int column) const {
    return sqlite3_column_int(_statement, column);
}

std::int64_t Row::Long(int column) const {
    return sqlite3_column_int64(_statement, column);
}

ByteView Row::Blob(int column) const {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(_statement, column));
    return {data, static_cast<std::size_t>(sqlite3_column_bytes(_statement, column))};
}

void Database::Release::operator()(sqlite3* connection) const {
    sqlite3_close(connection);
}

void Database::Release::operator()(sqlite3_stmt* statement) const {
    sqlite3_finalize(statement);
}

Database::Database(const std::filesystem::path& file, Sql schema) : _file(std::filesystem::absolute(file)) {
    std::filesystem::create_directories(_file.parent_path());
    sqlite3* connection = nullptr;
    const int status = sqlite3_open_v2(_file.c_str(), &connection,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    _connection.reset(connection);
    Check(status);
    Run("PRAGMA locking_mode = EXCLUSIVE");
    Run("PRAGMA journal_mode = WAL");
    Run("PRAGMA synchronous = FULL");
    // Pages that a transaction changes stay in memory until it ends, rather than going into the log once the cache
    // is full. Put there, pages that a savepoint then rolls back can leave the frames of the rest of the transaction
    // without their checksums, which SQLite writes at the commit from the first frame that it wrote twice: a reopening
    // after a crash then stops before that commit and every one after it until a checkpoint, while this connection
    // reads them all.
    Run("PRAGMA cache_spill = OFF");
    Transact([&] { Check(sqlite3_exec(connection, schema.Text, nullptr, nullptr, nullptr)); });
}

void Database::Run(Sql sql, Parameters parameters, const std::function<void(const Row&)>& onRow) {
    auto* statement = Prepared(sql);
    const ScopeExit reset([&] {
        _steps += sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 1);
        sqlite3_reset(statement);
    });
    int index = 0;
    // A null pointer would bind NULL, where an empty value is meant.
    const auto start = [](std::string_view value) { return value.empty() ? "" : value.data(); };
    const Overloaded bind{
        [&](std::int64_t number) { return sqlite3_bind_int64(statement, ++index, number); },
        [&](std::string_view text) {
            return sqlite3_bind_text64(statement, ++index, start(text), text.size(), SQLITE_STATIC, SQLITE_UTF8);
        },
        [&](ByteView bytes) {
            return sqlite3_bind_blob64(statement, ++index, start(AsText(bytes)), bytes.size(), SQLITE_STATIC);
        },
    };
    for (const auto& parameter : parameters) {
        Check(std::visit(bind, parameter));
    }
    int status = SQLITE_OK;
    while ((status = sqlite3_step(statement)) == SQLITE_ROW) {
        if (onRow) {
            onRow(Row(statement));
        }
    }
    Check(status);
}

void Database::Transact(const std::function<void()>& change) {
    const bool isOuter = _depth == 0;
    // Some failures roll back the whole transaction at once; what came after would then be kept on its own.
    if (!isOuter && sqlite3_get_autocommit(_connection.get()) != 0) {
        throw DatabaseException("Can't use " + _file.string() + ": the transaction was rolled back.");
    }
    isOuter ? Run("BEGIN EXCLUSIVE") : Run("SAVEPOINT inner");
    ++_depth;
    const ScopeExit leave([&] { --_depth; });
    try {
        change();
        if (!isOuter && sqlite3_get_autocommit(_connection.get()) != 0) {
            throw DatabaseException("Can't use " + _file.string() + ": the transaction was rolled back.");
        }
        isOuter ? Run("COMMIT") : Run("RELEASE inner");
    } catch (...) {
        // Some failures have rolled back already, and then this one fails harmlessly.
        sqlite3_exec(_connection.get(), isOuter ? "ROLLBACK" : "ROLLBACK TO inner; RELEASE inner", nullptr, nullptr,
                     nullptr);
        throw;
    }
}

int Database::Changes() const {
    return sqlite3_changes(_connection.get());
}

std::int64_t Database::LastInserted() const {
    return sqlite3_last_insert_rowid(_connection.get());
}

sqlite3_stmt* Database::Prepared(Sql sql) {
    auto& kept = _statements[sql.Text];
    if (!kept) {
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v3(_connection.get(), sql.Text, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr));
        kept.reset(statement);
    }
    return kept.get();
}

void Database::Check(int status) const {
    if (status == SQLITE_BUSY) {
        throw DatabaseException("The data folder " + _file.parent_path().string() + " is in use by another server.");
    }
    if (status != SQLITE_OK && status != SQLITE_DONE) {
        throw DatabaseException("Can't use " + _file.string() + ": " + sqlite3_errmsg(_connection.get()));
    }
}

}  // namespace Korvath::Server
