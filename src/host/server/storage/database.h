#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <unordered_map>
#include <variant>

#include "platform/bytes.h"
#include "platform/errors.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Korvath::Server {

KORVATH_EXCEPTION(DatabaseException, IOException);

/// One row of an answer. What it gives lives until the next row.
class Row {
public:
    explicit Row(sqlite3_stmt* statement) : _statement(statement) {}

    [[nodiscard]] int Int(int column) const;
    [[nodiscard]] std::int64_t Long(int column) const;
    [[nodiscard]] ByteView Blob(int column) const;
    [[nodiscard]] std::string_view Text(int column) const { return AsText(Blob(column)); }

private:
    sqlite3_stmt* _statement;
};

/// The text of a statement. Only a literal makes one, so values can reach the database only as parameters.
struct Sql {
    consteval Sql(const char* text) : Text(text) {}

    const char* Text;
};

/// An SQLite file that nobody else can open meanwhile. A change is on disk when its call or its outermost transaction
/// returns, and what a transaction changes is held in memory until then. For one thread at a time.
class Database {
public:
    using Parameters = std::initializer_list<std::variant<std::int64_t, std::string_view, ByteView>>;

    /// `schema` runs at every opening.
    Database(const std::filesystem::path& file, Sql schema);

    void Run(Sql sql, Parameters parameters = {}, const std::function<void(const Row&)>& onRow = {});
    /// Keeps all that `change` does, or nothing if it throws. Inside another, it is kept only if that one is, and it
    /// throws if the database has rolled that one back already.
    void Transact(const std::function<void()>& change);

    /// The rows that the last insert, update or delete changed.
    [[nodiscard]] int Changes() const;
    /// The row number of the last row inserted.
    [[nodiscard]] std::int64_t LastInserted() const;

    /// The work of all statements since opening, in the database's own steps: what a request costs, untimed.
    [[nodiscard]] std::int64_t Steps() const { return _steps; }

private:
    struct Release {
        void operator()(sqlite3* connection) const;
        void operator()(sqlite3_stmt* statement) const;
    };

    [[nodiscard]] sqlite3_stmt* Prepared(Sql sql);
    void Check(int status) const;

    std::filesystem::path _file;
    std::unique_ptr<sqlite3, Release> _connection;
    std::unordered_map<const char*, std::unique_ptr<sqlite3_stmt, Release>> _statements;
    int _depth = 0;
    std::int64_t _steps = 0;
};

}  // namespace Korvath::Server
