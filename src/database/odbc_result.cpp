/*
 * Runs one prepared statement and moves through its rows. prepare allocates and registers the
 * handle, exec binds the values and runs it, and the fetch methods pull rows through readRow.
 * Column bindings survive repeated executions while the column count stays the same. Unless the
 * query is forward-only, each row read is kept in rows_, which is what makes going back possible
 * on a cursor that only moves ahead.
 */
#include "database/odbc_result.h"

namespace vpub::detail {

OdbcResult::OdbcResult(const QSqlDriver* driver, std::shared_ptr<odbc::Link> link)
    : QSqlResult(driver), link_(std::move(link)) {}

OdbcResult::~OdbcResult() {
    freeStatement();
}

// Does nothing once the connection was closed, as the driver has then nulled the handle. The link
// knows the handle by the address of statement_, so this object must stay where it is while
// registered.
void OdbcResult::freeStatement() {
    if (!statement_) return;
    link_->statements.erase(&statement_);
    SQLFreeHandle(SQL_HANDLE_STMT, statement_);
    statement_ = nullptr;
    described_ = false;
}

bool OdbcResult::fail(const char* context, QSqlError::ErrorType type) {
    setLastError(odbc::makeError(QLatin1String(context), type, SQL_HANDLE_STMT, statement_));
    return false;
}

QVariant OdbcResult::handle() const {
    return QVariant::fromValue(static_cast<void*>(statement_));
}

bool OdbcResult::prepare(const QString& sql) {
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    freeStatement();
    if (!link_->dbc) {
        setLastError(QSqlError(QStringLiteral("ODBC: The connection is closed"), QString(),
                               QSqlError::ConnectionError));
        return false;
    }
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, link_->dbc, &statement_))) {
        statement_ = nullptr;
        setLastError(odbc::makeError(QStringLiteral("Unable to allocate statement"),
                                     QSqlError::StatementError, SQL_HANDLE_DBC, link_->dbc));
        return false;
    }
    link_->statements.insert(&statement_);
    QString text = sql;
    // On failure the handle stays allocated and registered; the next prepare or the destructor
    // frees it.
    if (!SQL_SUCCEEDED(SQLPrepareW(statement_, odbc::wide(text), SQL_NTS)))
        return fail("Unable to prepare statement");
    return true;
}

bool OdbcResult::reset(const QString& sql) {
    return prepare(sql) && exec();
}

bool OdbcResult::exec() {
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    row_.clear();
    rows_.clear();
    cursorAtEnd_ = false;
    if (!statement_) return false;
    // A statement with an open cursor cannot be executed again. Prepared text and column bindings
    // survive this call.
    SQLFreeStmt(statement_, SQL_CLOSE);  // the cursor of the previous execution
    if (!parameters_.bind(statement_, boundValues(), link_->textAsUtf8))
        return fail("Unable to bind variable");
    const SQLRETURN rc = SQLExecute(statement_);
    // SQL_NO_DATA is no error here: an UPDATE or DELETE that matches no row may return it.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return fail("Unable to execute statement");
    rowsAffected_ = 0;
    if (!SQL_SUCCEEDED(SQLRowCount(statement_, &rowsAffected_))) rowsAffected_ = -1;
    SQLSMALLINT n = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement_, &n))) return fail("Unable to count columns");
    // Described and bound at the first execution; a changed shape is described again.
    if (n > 0 && (!described_ || columns_.count() != n)) {
        described_ = columns_.setUp(statement_, *link_);
        if (!described_) return fail("Unable to describe the result");
    }
    setSelect(n > 0);
    setActive(true);
    return true;
}

// Reads one row from the cursor into row_ without moving at(); the callers do that. At the end it
// returns false and sets no error.
bool OdbcResult::readRow() {
    if (cursorAtEnd_) return false;
    const SQLRETURN rc = SQLFetch(statement_);
    if (rc == SQL_NO_DATA) {
        cursorAtEnd_ = true;
        return false;
    }
    if (!SQL_SUCCEEDED(rc)) return fail("Unable to fetch next");
    QString error;
    if (!columns_.read(statement_, row_, error)) {
        if (error.isEmpty()) return fail("Unable to read a value");
        setLastError(QSqlError(QStringLiteral("ODBC: Unable to read a value"), error,
                               QSqlError::StatementError));
        return false;
    }
    if (!isForwardOnly()) rows_.append(row_);
    return true;
}

bool OdbcResult::fetchNext() {
    if (!isActive() || !isSelect()) return false;
    // Both positions outside the rows are negative and lead to row 0.
    const int next = at() < 0 ? 0 : at() + 1;
    // Rows read earlier come from memory. The next unread row has the index rows_.size(), so cache
    // and cursor join without a gap.
    if (!isForwardOnly() && next < rows_.size()) {
        row_ = rows_[next];
    } else if (!readRow()) {
        return false;
    }
    setAt(next);
    return true;
}

bool OdbcResult::fetch(int i) {
    if (!isActive() || !isSelect() || i < 0) return false;
    if (i == at()) return true;
    if (!isForwardOnly() && i < rows_.size()) {
        row_ = rows_[i];
        setAt(i);
        return true;
    }
    if (isForwardOnly() && i < at()) return false;
    // With at() at 2, a jump to row 5 takes three steps. If the rows end sooner, the position
    // stays on the last one reached.
    while (at() < i)
        if (!fetchNext()) return false;
    return true;
}

bool OdbcResult::fetchFirst() {
    if (isForwardOnly() && at() != QSql::BeforeFirstRow) return false;
    return fetch(0);
}

bool OdbcResult::fetchLast() {
    if (!isActive() || !isSelect()) return false;
    if (isForwardOnly()) {
        // Reads on to the end, keeping the last row.
        QVariantList last = row_;
        int lastAt = at();
        while (readRow()) {
            last = row_;
            // From before the first row, three reads give 0, 1, 2; with no row at all it stays
            // negative.
            lastAt = lastAt < 0 ? 0 : lastAt + 1;
        }
        if (lastAt < 0) return false;
        row_ = last;
        setAt(lastAt);
        return true;
    }
    // Each read adds to rows_, so afterwards the whole result is in memory and the last row is
    // fetched from there.
    while (readRow()) {
    }
    if (rows_.isEmpty()) return false;
    return fetch(static_cast<int>(rows_.size()) - 1);
}

QVariant OdbcResult::data(int i) {
    return i >= 0 && i < row_.size() ? row_[i] : QVariant();
}

// An index outside the row counts as Null, matching the invalid value that data returns.
bool OdbcResult::isNull(int i) {
    return i < 0 || i >= row_.size() || row_[i].isNull();
}

QSqlRecord OdbcResult::record() const {
    return isActive() && isSelect() ? columns_.record() : QSqlRecord();
}

void OdbcResult::detachFromResultSet() {
    // The statement stays prepared, its columns bound; only the cursor goes.
    if (statement_) SQLFreeStmt(statement_, SQL_CLOSE);
    row_.clear();
    rows_.clear();
    // Keeps readRow from fetching on the closed cursor; exec clears the flag again.
    cursorAtEnd_ = true;
}

}  // namespace vpub::detail
