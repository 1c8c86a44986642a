/*
 * Collects what ODBC reports about a failed call on a handle and wraps it in a QSqlError.
 */
#include "database/odbc_link.h"

#include <vector>

namespace vpub::detail::odbc {

Diagnostics diagnostics(SQLSMALLINT handleType, SQLHANDLE handle) {
    Diagnostics out;
    if (!handle) return out;
    std::vector<SQLWCHAR> text(SQL_MAX_MESSAGE_LENGTH);
    // Records count from 1; the loop ends when the driver has no further one.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[SQL_SQLSTATE_SIZE + 1] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text.data(),
                                      static_cast<SQLSMALLINT>(text.size()), &length);
        // The length leaves out the terminator, so one equal to the buffer size means a cut
        // message. The grown buffer also serves later records.
        if (SQL_SUCCEEDED(rc) && length >= static_cast<SQLSMALLINT>(text.size())) {
            text.resize(static_cast<size_t>(length) + 1);
            rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text.data(),
                                static_cast<SQLSMALLINT>(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        const QString message =
            fromWide(text.data(), std::min<qsizetype>(length, qsizetype(text.size()) - 1));
        // "A" twice gives "A"; "A" and "B" give "A B".
        if (message != out.text) {
            if (!out.text.isEmpty()) out.text += QLatin1Char(' ');
            out.text += message;
        }
        // Overwritten by each record, even one whose text was dropped.
        out.nativeCode = QString::number(native);
    }
    return out;
}

QSqlError makeError(const QString& context, QSqlError::ErrorType type, SQLSMALLINT handleType,
                    SQLHANDLE handle) {
    const Diagnostics d = diagnostics(handleType, handle);
    return QSqlError(QLatin1String("ODBC: ") + context, d.text, type, d.nativeCode);
}

}  // namespace vpub::detail::odbc
