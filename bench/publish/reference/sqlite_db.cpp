/*
 * Runs SQL on a SQLite file through the Db interface, optionally logging each statement. A call to
 * run() takes its statement from a per-connection cache keyed by SQL text, binds the values, steps
 * through the rows and resets the statement for reuse. Failures surface as std::runtime_error with
 * SQLite's message. The trace file is shared by the connections, and only those opened after
 * traceSqlite() write to it.
 */
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <stdexcept>

#include "reference_db.h"

namespace ref {

namespace {

std::FILE* traceFile = nullptr;

int onStatement(unsigned, void*, void*, void* text) {
    std::string line = static_cast<const char*>(text);
    // Line breaks become spaces so that each statement stays on one line of the trace.
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    std::fprintf(traceFile, "%s\n", line.c_str());
    return 0;
}

class SqliteRow final : public Row {
public:
    explicit SqliteRow(sqlite3_stmt* s) : s_(s) {}
    int columnCount() const override { return sqlite3_column_count(s_); }
    std::string text(int column) const override {
        const unsigned char* t = sqlite3_column_text(s_, column);
        // A NULL column reads as an empty string, so callers cannot tell the two apart.
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<size_t>(sqlite3_column_bytes(s_, column)))
                 : std::string();
    }

private:
    sqlite3_stmt* s_;
};

class SqliteDb final : public Db {
public:
    SqliteDb(const std::string& path, int busyTimeoutMs) {
        // Without SQLITE_OPEN_CREATE, a missing file is an error rather than a new empty database.
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            fail("open " + path);
        sqlite3_busy_timeout(db_, busyTimeoutMs);
        if (traceFile) sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, onStatement, nullptr);
    }
    ~SqliteDb() override { close(); }

    // IMMEDIATE takes the write lock here, so waiting for another writer happens at the start, not
    // midway through the transaction.
    void begin() override { run("BEGIN IMMEDIATE", {}, {}); }
    void commit() override { run("COMMIT", {}, {}); }

    long long run(const std::string& sql, const std::vector<Value>& params,
                  const RowFn& onRow) override {
        sqlite3_stmt* s = prepared(sql);
        // SQLite numbers parameters from 1, so params[0] goes to index 1.
        for (size_t i = 0; i < params.size(); ++i) bind(s, static_cast<int>(i) + 1, params[i]);
        SqliteRow row(s);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW)
            if (onRow && !onRow(row)) break;
        // The reset ends the statement's read even when onRow stopped early, which leaves rc at
        // SQLITE_ROW; a cached statement cannot be bound again before it.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) fail(sql);
        // After a SELECT this is still the count of the last INSERT, UPDATE or DELETE.
        return sqlite3_changes(db_);
    }
    long long lastInsertRowid() override { return sqlite3_last_insert_rowid(db_); }
    void close() override {
        // Statements go first, as sqlite3_close refuses a connection that still has some. A second
        // call finds nothing to do.
        for (auto& [sql, s] : statements_) sqlite3_finalize(s);
        statements_.clear();
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
    }

private:
    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error(what + ": " + (db_ ? sqlite3_errmsg(db_) : "no database"));
    }
    sqlite3_stmt* prepared(const std::string& sql) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) return it->second;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s, nullptr) != SQLITE_OK) fail(sql);
        statements_.emplace(sql, s);
        return s;
    }
    static void bind(sqlite3_stmt* s, int i, const Value& v) {
        if (const auto* n = std::get_if<long long>(&v)) {
            sqlite3_bind_int64(s, i, *n);
        } else if (const auto* t = std::get_if<std::string>(&v)) {
            sqlite3_bind_text(s, i, t->c_str(), static_cast<int>(t->size()), SQLITE_TRANSIENT);
        } else if (const auto* d = std::get_if<Timestamp>(&v)) {
            char text[32];
            // Zero padding gives 2024-03-05 07:08:09, so text order is time order.
            std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d->year, d->month,
                          d->day, d->hour, d->minute, d->second);
            // SQLITE_TRANSIENT makes SQLite copy the text, since this buffer is gone before the
            // statement is stepped.
            sqlite3_bind_text(s, i, text, -1, SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(s, i);
        }
    }

    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> statements_;
};

}  // namespace

std::unique_ptr<Db> openSqlite(const std::string& path, int busyTimeoutMs) {
    return std::make_unique<SqliteDb>(path, busyTimeoutMs);
}

void traceSqlite(const std::string& path) {
    traceFile = std::fopen(path.c_str(), "w");
    if (!traceFile) throw std::runtime_error("cannot write " + path);
}

}  // namespace ref
