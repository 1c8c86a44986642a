#pragma once

// The reference side of the publish benchmark: plain C++ on the database client libraries, no
// Qt and none of the program's own code. Every statement is prepared once and then only bound
// and run again, as a hand-written program would do it.

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace ref {

struct Timestamp {
    int year, month, day, hour, minute, second;
};
using Value = std::variant<std::monostate, long long, std::string, Timestamp>;

// The current row of a query.
class Row {
public:
    virtual ~Row() = default;
    virtual int columnCount() const = 0;
    virtual std::string text(int column) const = 0;  // "" for a Null
};
// Sees one row; returns false to stop reading the rest.
using RowFn = std::function<bool(const Row&)>;

class Db {
public:
    virtual ~Db() = default;
    // Runs a statement; `onRow` sees every row it returns. The number of rows it changed.
    virtual long long run(const std::string& sql, const std::vector<Value>& params,
                          const RowFn& onRow = {}) = 0;
    // One transaction, as the program groups a request's writes to one database: SQLite takes
    // the write lock at once (BEGIN IMMEDIATE); ODBC turns autocommit off until the commit.
    virtual void begin() = 0;
    virtual void commit() = 0;
    // SQLite: the rowid of the row the last INSERT added.
    virtual long long lastInsertRowid() = 0;
    virtual void close() = 0;
};

std::unique_ptr<Db> openSqlite(const std::string& path, int busyTimeoutMs);
std::unique_ptr<Db> openOdbc(const std::string& connectionString);

// Writes every statement text the SQLite connections of this process run to `path`.
void traceSqlite(const std::string& path);

}  // namespace ref
