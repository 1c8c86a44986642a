#pragma once

// Shared pieces of the ODBC client: the connection as its statements see it, and the driver's
// diagnostics turned into Qt errors.

#include <sql.h>
#include <sqlext.h>

#include <QSqlError>
#include <QString>
#include <set>

namespace vpub::detail::odbc {

// One open connection. Its statements register here, so that closing the connection frees them
// before the connection goes, and a statement that outlives it finds it closed.
struct Link {
    SQLHDBC dbc = nullptr;
    bool textAsUtf8 = false;        // SQL_C_CHAR text arrives and leaves as UTF-8
    bool getDataAnyColumn = false;  // SQLGetData works on any column after the bound ones
    std::set<SQLHSTMT*> statements;
};

// The texts of a handle's diagnostic records, joined by a blank, and the last native code.
struct Diagnostics {
    QString text;
    QString nativeCode;
};
Diagnostics diagnostics(SQLSMALLINT handleType, SQLHANDLE handle);
QSqlError makeError(const QString& context, QSqlError::ErrorType type, SQLSMALLINT handleType,
                    SQLHANDLE handle);

// UTF-16 text as the wide ODBC functions take and give it.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));
inline SQLWCHAR* wide(const QString& s) {
    return reinterpret_cast<SQLWCHAR*>(const_cast<QChar*>(s.constData()));
}
inline QString fromWide(const SQLWCHAR* s, qsizetype length) {
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), length);
}

}  // namespace vpub::detail::odbc
