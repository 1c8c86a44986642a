#pragma once

// The result columns of a prepared statement, described and bound once: each further execution
// of the statement fetches into the same buffers. Short values arrive in bound buffers with the
// fetch itself; long text and binary values are read after it, piece by piece.

#include <QSqlRecord>
#include <QVariant>
#include <vector>

#include "database/odbc_link.h"

namespace vpub::detail::odbc {

class ResultColumns {
public:
    // Describes the statement's result columns and binds the short ones. False on a failure.
    bool setUp(SQLHSTMT statement, const Link& link);
    int count() const { return static_cast<int>(columns_.size()); }
    // The current row's values (typed Nulls where the row holds none). False on a failure,
    // for which `error` holds the reason when the driver gave none.
    bool read(SQLHSTMT statement, QVariantList& row, QString& error);
    QSqlRecord record() const;

private:
    struct Column {
        QString name;
        SQLSMALLINT sqlType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        bool nullable = true;
        QMetaType type;
        SQLSMALLINT cType = SQL_C_CHAR;
        bool bound = false;
        std::vector<char> buffer;  // bound columns
    };
    bool describe(SQLHSTMT statement, SQLUSMALLINT number, Column& c);
    QVariant boundValue(const Column& c, SQLLEN indicator, QString& error) const;
    bool unboundValue(SQLHSTMT statement, SQLUSMALLINT number, const Column& c, QVariant& out);

    std::vector<Column> columns_;
    std::vector<SQLLEN> indicators_;  // one per column, where the driver writes lengths
    std::vector<char> piece_;         // reused for values read after the fetch
    bool textAsUtf8_ = false;
};

}  // namespace vpub::detail::odbc
