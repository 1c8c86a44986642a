/*
 * Opens and closes one ODBC connection for Qt and runs transactions on it. open allocates the
 * environment and then the connection, connects, and asks the server about its abilities; close
 * takes all of it down in reverse. The connection's state sits in link_, shared with the results
 * that createResult makes, so that closing reaches their statement handles. ODBC failures mostly
 * go through fail, which has to read the diagnostics before the handle is used again or freed.
 */
#include "database/odbc_driver.h"

#include <vector>

#include "database/odbc_result.h"

namespace vpub::detail {

OdbcDriver::OdbcDriver() = default;

// Results may outlive the driver: they share ownership of the link, in which close leaves no
// connection.
OdbcDriver::~OdbcDriver() {
    close();
}

// Named placeholders are not claimed, so Qt rewrites them to question marks before the text
// reaches prepare. Result sizes and last insert ids are not claimed either.
bool OdbcDriver::hasFeature(DriverFeature feature) const {
    switch (feature) {
        case Transactions:
        case PreparedQueries:
        case PositionalPlaceholders:
        case Unicode:
        case BLOB:
        case FinishQuery:
        case LowPrecisionNumbers:
            return true;
        default:
            return false;
    }
}

bool OdbcDriver::fail(const QString& context, QSqlError::ErrorType type, SQLSMALLINT handleType,
                      SQLHANDLE handle) {
    setLastError(odbc::makeError(context, type, handleType, handle));
    return false;
}

bool OdbcDriver::open(const QString& connectionString, const QString&, const QString&,
                      const QString&, int, const QString&) {
    if (isOpen()) close();
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_))) {
        env_ = nullptr;
        setLastError(QSqlError(QStringLiteral("ODBC: Unable to allocate an environment"), QString(),
                               QSqlError::ConnectionError));
        setOpenError(true);
        return false;
    }
    // ODBC wants the version set before a connection is allocated from the environment.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc))) {
        fail(QStringLiteral("Unable to allocate a connection"), QSqlError::ConnectionError,
             SQL_HANDLE_ENV, env_);
        close();
        // Must come after close, which resets the open error.
        setOpenError(true);
        return false;
    }
    link_->dbc = dbc;
    QString text = connectionString;
    const SQLRETURN rc =
        SQLDriverConnectW(dbc, nullptr, odbc::wide(text), static_cast<SQLSMALLINT>(text.size()),
                          nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // The diagnostics belong to the connection handle, so they are read before it is freed.
        fail(QStringLiteral("Unable to connect"), QSqlError::ConnectionError, SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        // Cleared so that close does not free the handle a second time.
        link_->dbc = nullptr;
        close();
        setOpenError(true);
        return false;
    }
    // Runs before the connection counts as open, so each result made later sees the final flags.
    readCapabilities();
    setOpen(true);
    setOpenError(false);
    return true;
}

// Returns the first column of the first row as text, or an empty string on failure. Works on the
// bare handle, as it is needed before isOpen() is true.
QString OdbcDriver::singleText(const QString& sql) const {
    SQLHSTMT s = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, link_->dbc, &s))) return {};
    QString text = sql;
    QString out;
    if (SQL_SUCCEEDED(SQLExecDirectW(s, odbc::wide(text), SQL_NTS)) && SQL_SUCCEEDED(SQLFetch(s))) {
        SQLWCHAR value[128] = {};
        SQLLEN length = 0;
        // The length is in bytes, and negative for a Null or an unknown total; both leave the
        // result empty. A longer text is cut to 127 characters: 256 bytes less 2 for the
        // terminator, halved.
        if (SQL_SUCCEEDED(SQLGetData(s, 1, SQL_C_WCHAR, value, sizeof value, &length)) &&
            length > 0)
            out = odbc::fromWide(
                value, std::min<SQLLEN>(length, sizeof value - 2) / SQLLEN(sizeof(SQLWCHAR)));
    }
    SQLFreeHandle(SQL_HANDLE_STMT, s);
    return out;
}

void OdbcDriver::readCapabilities() {
    SQLUINTEGER extensions = 0;
    // If the driver does not answer, the flag stays false, and setUp binds nothing behind the
    // first unbound column.
    if (SQL_SUCCEEDED(SQLGetInfo(link_->dbc, SQL_GETDATA_EXTENSIONS, &extensions, sizeof extensions,
                                 nullptr)))
        link_->getDataAnyColumn = (extensions & SQL_GD_ANY_COLUMN) != 0;
    SQLWCHAR name[64] = {};
    SQLSMALLINT length = 0;
    // The length comes in bytes even for the wide call: "PostgreSQL" reports 20, which makes 10
    // characters.
    SQLGetInfoW(link_->dbc, SQL_DBMS_NAME, name, sizeof name, &length);
    const QString dbms = odbc::fromWide(
        name, std::min<SQLSMALLINT>(length, sizeof name - 2) / SQLSMALLINT(sizeof(SQLWCHAR)));
    // PostgreSQL's drivers hand over text in the client encoding, unconverted: UTF-8 is taken
    // as it is. Every other server's text goes through the driver's UTF-16 conversion.
    link_->textAsUtf8 = dbms.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) &&
                        singleText(QStringLiteral("SHOW client_encoding"))
                                .compare(QLatin1String("UTF8"), Qt::CaseInsensitive) == 0;
}

void OdbcDriver::close() {
    // Statements still prepared lose their handles first: the connection frees them with it.
    for (SQLHSTMT* s : link_->statements) {
        // Each entry is the address of a result's own handle. Setting it to null makes that result
        // refuse to execute and keeps it from freeing the handle again.
        SQLFreeHandle(SQL_HANDLE_STMT, *s);
        *s = nullptr;
    }
    link_->statements.clear();
    if (link_->dbc) {
        // A handle that was never connected has nothing to disconnect, while a connected one
        // cannot be freed without it.
        if (isOpen()) SQLDisconnect(link_->dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, link_->dbc);
    }
    // Results made on this connection keep the old link, now empty; the next open gets its own.
    link_->dbc = nullptr;
    link_ = std::make_shared<odbc::Link>();
    // The environment goes last, since it cannot be freed while a connection still hangs on it.
    if (env_) SQLFreeHandle(SQL_HANDLE_ENV, env_);
    env_ = nullptr;
    setOpen(false);
    setOpenError(false);
}

// The result shares the link with the driver, and the caller takes ownership of the result.
QSqlResult* OdbcDriver::createResult() const {
    return new OdbcResult(this, link_);
}

bool OdbcDriver::setAutoCommit(bool on) {
    const SQLRETURN rc = SQLSetConnectAttr(link_->dbc, SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(
                                               on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                                           SQL_IS_UINTEGER);
    if (SQL_SUCCEEDED(rc)) return true;
    return fail(on ? QStringLiteral("Unable to enable autocommit")
                   : QStringLiteral("Unable to disable autocommit"),
                QSqlError::TransactionError, SQL_HANDLE_DBC, link_->dbc);
}

// ODBC has no call to begin a transaction: with autocommit off, the next statement starts one.
bool OdbcDriver::beginTransaction() {
    if (!isOpen()) return false;
    return setAutoCommit(false);
}

bool OdbcDriver::endTransaction(SQLSMALLINT completion, const char* context) {
    if (!isOpen()) return false;
    // On failure autocommit stays off, so the transaction is not ended by a change of mode and a
    // rollback can still be tried.
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, link_->dbc, completion)))
        return fail(QLatin1String(context), QSqlError::TransactionError, SQL_HANDLE_DBC,
                    link_->dbc);
    return setAutoCommit(true);
}

bool OdbcDriver::commitTransaction() {
    return endTransaction(SQL_COMMIT, "Unable to commit transaction");
}

bool OdbcDriver::rollbackTransaction() {
    return endTransaction(SQL_ROLLBACK, "Unable to rollback transaction");
}

// Lists plain tables only; any other kind gives an empty list. No catalog or schema is given, so
// names come without a schema and may repeat.
QStringList OdbcDriver::tables(QSql::TableType type) const {
    QStringList out;
    if (!isOpen() || type != QSql::Tables) return out;
    SQLHSTMT s = nullptr;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, link_->dbc, &s))) return out;
    QString kind = QStringLiteral("TABLE");
    if (SQL_SUCCEEDED(SQLTablesW(s, nullptr, 0, nullptr, 0, nullptr, 0, odbc::wide(kind),
                                 static_cast<SQLSMALLINT>(kind.size())))) {
        std::vector<SQLWCHAR> name(256);
        while (SQL_SUCCEEDED(SQLFetch(s))) {
            SQLLEN length = 0;
            // Column 3 of the SQLTables result is the table name.
            if (SQL_SUCCEEDED(SQLGetData(s, 3, SQL_C_WCHAR, name.data(),
                                         SQLLEN(name.size() * sizeof(SQLWCHAR)), &length)) &&
                length > 0)
                out.append(odbc::fromWide(name.data(), length / SQLLEN(sizeof(SQLWCHAR))));
        }
    }
    SQLFreeHandle(SQL_HANDLE_STMT, s);
    return out;
}

}  // namespace vpub::detail
