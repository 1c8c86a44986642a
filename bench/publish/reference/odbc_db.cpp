/*
 * Runs SQL text over one ODBC connection behind the Db interface. run takes the statement handle
 * for its text from a cache or prepares it, ties each parameter to a Bound slot, executes, and
 * hands each fetched row to the callback as strings. It then closes the cursor and drops the
 * bindings, so the same handle can serve the next call with that text. begin and commit switch
 * autocommit on the shared connection, which groups the statements run between them.
 */
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <map>
#include <stdexcept>

#include "reference_db.h"

namespace ref {

namespace {

// Reads only the first diagnostic record, as "SQLSTATE message". A message over 511 characters is
// cut to fit and still counts as success.
std::string diagnostics(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = {};
    SQLCHAR text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, 1, state, &native, text, sizeof text, &length)))
        return "no details";
    return std::string(reinterpret_cast<char*>(state)) + " " + reinterpret_cast<char*>(text);
}

class OdbcRow final : public Row {
public:
    // Refilled for each fetched row, so a callback that wants to keep a value must copy it.
    std::vector<std::string> values;
    int columnCount() const override { return static_cast<int>(values.size()); }
    std::string text(int column) const override { return values.at(column); }
};

// What a bound parameter points at until the statement has run.
struct Bound {
    SQLINTEGER number = 0;
    std::string text;
    TIMESTAMP_STRUCT stamp{};
    // Byte length of text, or SQL_NULL_DATA for a null; numbers and timestamps are bound without
    // it.
    SQLLEN indicator = 0;
};

class OdbcDb final : public Db {
public:
    explicit OdbcDb(const std::string& connectionString) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        // ODBC wants the version set before a connection handle is allocated from the environment.
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        std::string text = connectionString;
        const SQLRETURN rc =
            SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                             nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc))
            throw std::runtime_error("ODBC connect: " + diagnostics(SQL_HANDLE_DBC, dbc_));
        open_ = true;
    }
    ~OdbcDb() override { close(); }

    void begin() override {
        // ODBC has no call to begin a transaction: with autocommit off, the next statement starts
        // one.
        SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    }
    void commit() override {
        if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT)))
            throw std::runtime_error("ODBC commit: " + diagnostics(SQL_HANDLE_DBC, dbc_));
        SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    }

    long long run(const std::string& sql, const std::vector<Value>& params,
                  const RowFn& onRow) override {
        SQLHSTMT s = prepared(sql);
        // Sized once and never grown: ODBC keeps the addresses of these elements until SQLExecute
        // reads them, and a reallocation would move them.
        std::vector<Bound> bound(params.size());
        for (size_t i = 0; i < params.size(); ++i)
            bind(s, static_cast<SQLUSMALLINT>(i + 1), params[i], bound[i]);
        SQLRETURN rc = SQLExecute(s);
        // SQL_NO_DATA is what an UPDATE or DELETE that matched no row returns, so it is not an
        // error.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) fail(s, sql);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(s, &columns);
        if (columns > 0) {
            OdbcRow row;
            while (SQL_SUCCEEDED(rc = SQLFetch(s))) {
                row.values.assign(static_cast<size_t>(columns), std::string());
                for (SQLUSMALLINT c = 1; c <= columns; ++c) row.values[c - 1] = value(s, c);
                if (onRow && !onRow(row)) break;
            }
            // After an early break rc still holds the last successful fetch, so only a failed
            // fetch throws here.
            if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) fail(s, sql);
        }
        SQLLEN changed = 0;
        SQLRowCount(s, &changed);
        // SQL_CLOSE discards unread rows but keeps the prepared statement; the reset below removes
        // pointers into `bound`, which dies on return.
        SQLFreeStmt(s, SQL_CLOSE);
        SQLFreeStmt(s, SQL_RESET_PARAMS);
        return changed;
    }
    long long lastInsertRowid() override { return 0; }
    // Children go before parents: statements, connection, environment. Everything is cleared
    // afterwards, so the destructor finds nothing to do after an explicit close.
    void close() override {
        for (auto& [sql, s] : statements_) SQLFreeHandle(SQL_HANDLE_STMT, s);
        statements_.clear();
        if (open_) SQLDisconnect(dbc_);
        open_ = false;
        if (dbc_) SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
        dbc_ = env_ = nullptr;
    }

private:
    [[noreturn]] static void fail(SQLHSTMT s, const std::string& sql) {
        throw std::runtime_error(sql + ": " + diagnostics(SQL_HANDLE_STMT, s));
    }
    // The key is the exact text, so a difference in case or spacing prepares another handle. A
    // failed prepare throws before the text is cached.
    SQLHSTMT prepared(const std::string& sql) {
        auto it = statements_.find(sql);
        if (it != statements_.end()) return it->second;
        SQLHSTMT s = nullptr;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s);
        std::string text = sql;
        if (!SQL_SUCCEEDED(SQLPrepare(s, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS)))
            fail(s, sql);
        statements_.emplace(sql, s);
        return s;
    }
    static void bind(SQLHSTMT s, SQLUSMALLINT i, const Value& v, Bound& b) {
        if (const auto* n = std::get_if<long long>(&v)) {
            // Sent as a 32-bit integer, so callers must keep numbers within SQLINTEGER's range.
            b.number = static_cast<SQLINTEGER>(*n);
            SQLBindParameter(s, i, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &b.number, 0,
                             nullptr);
        } else if (const auto* t = std::get_if<std::string>(&v)) {
            b.text = *t;
            // The length is explicit, so an empty string goes out as 0 bytes and stays distinct
            // from null, although its declared column size is 1.
            b.indicator = static_cast<SQLLEN>(b.text.size());
            SQLBindParameter(s, i, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                             b.text.empty() ? 1 : b.text.size(), 0, b.text.data(), 0, &b.indicator);
        } else if (const auto* d = std::get_if<Timestamp>(&v)) {
            b.stamp = {static_cast<SQLSMALLINT>(d->year),
                       static_cast<SQLUSMALLINT>(d->month),
                       static_cast<SQLUSMALLINT>(d->day),
                       static_cast<SQLUSMALLINT>(d->hour),
                       static_cast<SQLUSMALLINT>(d->minute),
                       static_cast<SQLUSMALLINT>(d->second),
                       0};
            SQLBindParameter(s, i, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                             &b.stamp, 0, nullptr);
        } else {
            b.indicator = SQL_NULL_DATA;
            SQLBindParameter(s, i, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0,
                             &b.indicator);
        }
    }
    // Reads a column in pieces of up to 511 bytes, as the driver ends each piece with a NUL. A
    // 1300-byte value takes three calls: 511, 511 and 278. A null gives "".
    static std::string value(SQLHSTMT s, SQLUSMALLINT column) {
        std::string out;
        char buffer[512];
        for (;;) {
            SQLLEN length = 0;
            const SQLRETURN rc = SQLGetData(s, column, SQL_C_CHAR, buffer, sizeof buffer, &length);
            if (rc == SQL_NO_DATA || !SQL_SUCCEEDED(rc) || length == SQL_NULL_DATA) return out;
            // On truncation the driver reports the length that was left before this call, or
            // SQL_NO_TOTAL; either way the buffer is full.
            const size_t got =
                length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof buffer)
                    ? sizeof buffer - 1
                    : static_cast<size_t>(length);
            out.append(buffer, got);
            if (rc == SQL_SUCCESS) return out;
        }
    }

    SQLHENV env_ = nullptr;
    SQLHDBC dbc_ = nullptr;
    bool open_ = false;
    std::map<std::string, SQLHSTMT> statements_;
};

}  // namespace

std::unique_ptr<Db> openOdbc(const std::string& connectionString) {
    return std::make_unique<OdbcDb>(connectionString);
}

}  // namespace ref
